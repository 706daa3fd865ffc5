#include "merge/driver.h"

#include <cerrno>
#include <new>
#include <stdexcept>
#include <vector>

#include "common/ending_signals_posix.h"
#include "common/input_posix.h"
#include "common/stop_signal.h"
#include "common/command_line_posix.h"
#include "common/program_path_posix.h"
#include "merge/output_file.h"
#include "merge/pass_sequence.h"
#include "merge/pre_checks.h"
#include "merge/run_messages.h"
#include "merge/temp_files.h"
#include "merge/texts.h"

namespace kalvio {

namespace t = merge_texts;

namespace {

// Opens a file to read into `slot`; false when it can't be.
bool open_input(MergeRun& run, Slot slot, const std::string& name) {
    // A stop asked for before the open would not cut short its wait for a FIFO's writer.
    if (stop_pending()) {
        errno = EINTR;
        return false;
    }
    std::FILE* file = open_for_reading(name);
    if (!file) return false;
    run.file_slots[slot].file = OpenFile(file);
    run.file_slots[slot].reader.emplace(file);
    return true;
}

// Prints the files the run works on, settling the null addition input of -s and
// the default output on the way.
void settle_file_names(MergeRun& run) {
    const MergeOptions& o = run.options;
    say(run, o.difference ? t::data_file1_label : t::data_file_label);
    say_name(run, o.data_path);
    say(run, "\n");
    if (o.sort_all && o.addition_path.empty()) {
        run.options.addition_path = t::null_device;
        run.null_addition = true;
        say(run, t::no_addition);
    } else {
        say(run, o.difference ? t::data_file2_label : t::addition_file_label);
        say_name(run, o.addition_path);
        say(run, "\n");
    }
    if (o.output_path.empty()) run.options.output_path = o.data_path;
    say(run, t::output_file_label);
    say_name(run, o.output_path);
    say(run, "\n");
    if (o.sort_all) say(run, t::sorting_all);
}

// The first merge into the default data file in the user's data folder makes the
// file (and its folders) when it is not there yet, and says so. A data file that is
// named, one the run only reads (-d, -o elsewhere) or only sorts (-s alone) is
// never made. 1 when it
// can't be made (the open failure, with the reason).
int make_default_data_file(MergeRun& run, const EnvLookup& env) {
    const std::string& path = run.options.data_path;
    if (run.options.difference || run.null_addition || run.options.output_path != path ||
        path != user_data_path(env) || !nothing_at(path)) {
        return 0;
    }
    // An addition file that isn't there fails the run as it would with a data file:
    // nothing is made for it.
    if (!exists_at(run.options.addition_path)) return fail_open(run, t::kind_addition, run.options.addition_path);
    if (!make_first_data_file(path, run.first_data)) return fail_open(run, t::kind_data, path);
    if (run.first_data.made) {
        NamedMessage message;
        message += t::first_data_file;
        message.name(path);
        message += "\n";
        warn(run, message);
    }
    return 0;
}

// The run, from the banner on.
int merge_steps(MergeRun& run, const std::vector<std::string>& args, const std::string& program_path,
                const EnvLookup& env) {
    run.default_data = default_data_path(program_path, env);
    switch (first_long_option(args)) {
    case LongOption::help:
        say_usage(run.out, run);
        return report_written(run) ? 0 : fail(run);
    case LongOption::version:
        say(run, t::version_line);
        return report_written(run) ? 0 : fail(run);
    case LongOption::none: break;
    }
    say(run, t::banner);
    say(run, t::credit);
    NamedMessage warnings;
    std::string refused;
    const Arguments taken = args.empty() ? Arguments::usage : take_arguments(args, run.options, warnings, refused);
    warn(run, warnings);
    switch (taken) {
    case Arguments::usage:
        // Asked for (no arguments, -? or -h): no error.
        say_usage(run.out, run);
        return report_written(run) ? 1 : fail(run);
    case Arguments::unknown:
        complain(run, t::unknown_option);
        complain_name(run, refused);
        complain(run, "\n");
        print_merge_usage(run);
        return 1;
    case Arguments::taken: break;
    }
    const bool data_named = !run.options.data_path.empty();
    if (!data_named) run.options.data_path = run.default_data;
    if (run.options.difference && (run.options.addition_path.empty() || run.options.output_path.empty())) {
        complain(run, t::difference_needs);
        return fail_write(run, 0);
    }
    settle_file_names(run);
    // Nothing is opened for a run that can't tell what it does.
    if (!report_written(run)) return fail(run);
    if (!data_named && make_default_data_file(run, env) != 0) return 1;
    run.temp_dir = temp_dir_from(env);

    const std::string& data_path = run.options.data_path;
    // A FIFO or device can't be replaced by a file; refused before it is opened,
    // since opening a FIFO waits for its writer.
    if ((run.options.output_path == data_path || same_existing_file(run.options.output_path, data_path)) &&
        names_special_file(data_path)) {
        return fail_open(run, t::kind_data, data_path, std::string(t::not_regular));
    }
    // From before the first read until the output is in place.
    switch (run.data_lock.hold(data_path, [&run] { warn(run, t::waiting_for_other); })) {
    case DataLock::Held::stopped: run.failure = Failure::interrupted; return fail(run);
    case DataLock::Held::held:
        if (std::FILE* file = run.data_lock.reader()) {
            run.file_slots[Slot::data].file = OpenFile(file);
            run.file_slots[Slot::data].reader.emplace(file);
            break;
        }
        return fail_open(run, t::kind_data, data_path);
    case DataLock::Held::not_regular:
        if (!open_input(run, Slot::data, data_path)) return fail_open(run, t::kind_data, data_path);
        break;
    }
    if (run.null_addition) {
        run.file_slots[Slot::addition].empty_input = true;
    } else if (!open_input(run, Slot::addition, run.options.addition_path)) {
        return fail_open(run, t::kind_addition, run.options.addition_path);
    }
    if (keep_copy_of_input(run, Slot::data, t::kind_data, data_path) != 0 ||
        keep_copy_of_input(run, Slot::addition, t::kind_addition, run.options.addition_path) != 0) {
        return 1;
    }

    switch (check_inputs_for_nul(run)) {
    case InputCheck::failed: return fail(run);
    case InputCheck::refused: print_merge_usage(run); return 1;
    case InputCheck::text: break;
    }
    switch (check_inputs_for_early_mark(run)) {
    case InputCheck::failed: return fail(run);
    case InputCheck::refused: return 1;
    case InputCheck::text: break;
    }
    if (!check_encodings(run)) return fail(run);
    if (!settle_line_end(run)) return fail(run);

    say(run, t::making_temporaries);
    if (build_staging(run) != 0) return 1;
    if (write_output(run) != 0) return 1;
    say_comments_left_out(run);
    say(run, t::finished);
    // The output is in place by now; the status still tells that the report is not.
    return report_written(run) ? 0 : fail(run);
}

}  // namespace

int run_merge(const std::vector<std::string>& args, const std::string& program_path,
              const EnvLookup& env, std::FILE* out, std::FILE* err) {
    heed_ending_signals();
    MergeRun run;
    const CleanUpAtEnd cleaning(run);
    run.out = out;
    run.err = err ? err : out;
    int status;
    try {
        status = merge_steps(run, args, program_path, env);
    } catch (const std::bad_alloc&) {
        status = fail_for_memory(run);
    } catch (const std::length_error&) {  // a line longer than a string can ever hold
        status = fail_for_memory(run);
    }
    // A first data file that the failed run has put nothing in goes again.
    if (status != 0) remove_first_data_file(run.options.data_path, run.first_data);
    return status;
}

}  // namespace kalvio
