// The viewer's start-up sequence and the one way out of a run.
#include "viewer/viewer.h"

#include <cerrno>
#include <new>
#include <stdexcept>

#include "common/failure_reason_posix.h"
#include "common/command_line_posix.h"
#include "common/output_posix.h"
#include "common/program_path_posix.h"
#include "schedule/data_file.h"
#include "schedule/texts.h"
#include "viewer/day_loop.h"
#include "viewer/texts.h"
#include "viewer/viewer_run.h"

namespace kalvio {

namespace {

// The data file can't be opened (or read): its name, the message and `reason`'s text.
void report_open_failure(ViewerRun& run, int reason) {
    // Neither counted by the pager nor coloured; after the title line wherever
    // the two streams meet.
    NamedMessage message;
    message.name(run.options.data_path);
    message += schedule_texts::open_failure;
    message += reason_suffix(reason);
    message += "\n";
    if (reason == ENOENT && !run.options.data_path_named) {
        message += texts::first_run_hint;
        message += texts::first_run_copy;
        message.name(shell_word(installed_sample_path()));
        message += " ";
        message.name(shell_word(run.options.data_path));
        message += "\n";
    }
    std::fflush(run.out);
    message.write(run.err);
}

// Standard output failed: the message, once, in place of whatever else was to come.
int report_write_failure(ViewerRun& run, int reason) {
    std::string message(texts::write_failure);
    message += reason_suffix(reason);
    message += '\n';
    std::fwrite(message.data(), 1, message.size(), run.err);
    return 1;
}

// What has been written, or `status` when all of it reached standard output.
int after_flush(ViewerRun& run, int status) {
    errno = 0;
    if (std::fflush(run.out) == 0 && !std::ferror(run.out)) return status;
    return report_write_failure(run, errno != 0 ? errno : EIO);
}

// A failed allocation: the data file could not be read into the listing. The
// buffers go first, so that the message has room.
int fail_for_memory(ViewerRun& run) {
    for (std::string* buffer : {&run.line_buf, &run.token_buf, &run.scratch_buf, &run.scan.label_name}) {
        std::string().swap(*buffer);
    }
    try {
        report_open_failure(run, ENOMEM);
    } catch (const std::bad_alloc&) {
    }
    return 1;
}

// The run once its options are settled: title line, data file, listing. May
// throw StopListing.
int list_schedule(ViewerRun& run, const EnvLookup& env) {
    start_pager(run);
    run.cursor.now = run.cursor.time;
    take_environment(run, env);
    print_title_line(run);

    // Every day reads the file from its top.
    run.data_file = open_data_file(run.options.data_path);
    if (!run.data_file) {
        report_open_failure(run, errno);
        return 1;
    }
    DataLines lines(run.data_file);
    run.data_lines = &lines.reader();
    run_day_loop(run);
    return 0;
}

}  // namespace

int run_viewer(const std::vector<std::string>& args, const EnvLookup& env, std::time_t clock,
               std::FILE* out, Console& console, bool utf8_locale, const SharedReadSizes& shared_reads,
               const OutputConventions& conventions) {
    ViewerRun run(out, console);
    if (conventions.err) run.err = conventions.err;
    run.output_is_terminal = conventions.pauses;
    run.options.page_lines = conventions.page_lines;
    // Lines are laid out for a narrow terminal, never for a file or a pipe.
    if (conventions.pauses) run.narrow_columns = narrow_width(conventions.columns);
    if (!conventions.colors) {
        // As with -c, which is why -c needs no test of its own here.
        run.options.no_color = true;
        run.colors = no_colors;
    }
    run.options.utf8_locale = utf8_locale;
    run.shared_reads = shared_reads;
    // Looked up whatever -e says: these name where the user's files are, not settings.
    run.options.data_path = default_data_path(args.empty() ? std::string() : args[0], env);
    run.cursor.time = clock;

    const std::vector<std::string> options(args.empty() ? args.end() : args.begin() + 1, args.end());
    switch (first_long_option(options)) {
    case LongOption::help:
        print_usage(run, run.out);
        return after_flush(run, 0);
    case LongOption::version:
        std::fwrite(texts::version_line.data(), 1, texts::version_line.size(), run.out);
        return after_flush(run, 0);
    case LongOption::none: break;
    }
    switch (read_arguments(run, options)) {
    case ArgsOutcome::usage:
        print_usage(run, run.out);
        return after_flush(run, 1);
    case ArgsOutcome::nothing_taken:
        print_usage(run, run.err);
        return 1;
    case ArgsOutcome::listing: break;
    }

    int status;
    bool reported = false;  // a write failure has been told
    try {
        status = list_schedule(run, env);
    } catch (const StopListing&) {
        status = 1;
    } catch (const ListingNotWritten& failed) {
        status = report_write_failure(run, failed.reason);
        reported = true;
    } catch (const std::bad_alloc&) {
        status = fail_for_memory(run);
    } catch (const std::length_error&) {  // a text longer than a string can ever hold
        status = fail_for_memory(run);
    }
    run.data_lines = nullptr;
    if (run.data_file) std::fclose(run.data_file);
    run.data_file = nullptr;
    if (!reported) status = after_flush(run, status);
    return status;
}

}  // namespace kalvio
