#include "kvcheck/driver.h"

#include <cerrno>
#include <cstring>
#include <new>
#include <string_view>

#include "common/failure_reason_posix.h"
#include "common/input_posix.h"
#include "common/command_line_posix.h"
#include "common/output_posix.h"
#include "common/program_path_posix.h"
#include "common/text_lines.h"
#include "kvcheck/check.h"
#include "kvcheck/input_posix.h"
#include "kvcheck/texts.h"
#include "schedule/data_file.h"

namespace kalvio::check {

namespace {

namespace t = check_texts;

// As compilers end: warnings alone are no failure of the check.
enum Status { clean = 0, found = 1, failed = 2 };

// Whether a finding fails the check: a line that is never shown, or one that makes
// kvmerge refuse the whole file, though the viewer shows it.
bool counts_as_error(Finding finding, bool warnings_are_errors) {
    if (warnings_are_errors || message(finding).severity == Severity::error) return true;
    return finding == Finding::nul_byte || finding == Finding::cp932_line_in_utf8 ||
           finding == Finding::utf8_line_in_cp932;
}

// Writes `name` as it is and `text` (CP932) in the stream's encoding. Whatever the
// conversion makes of the text, no control byte but the line end reaches the reader:
// nor, in UTF-8, a control character of U+0080 to U+009F.
void write_named(const CheckStreams& s, std::FILE* to, std::string_view name, std::string_view text) {
    std::string bytes(name);
    const std::size_t from = bytes.size();
    append_in_locale(bytes, text, s.utf8);
    for (std::size_t i = from; i < bytes.size(); ++i) {
        const auto c = static_cast<unsigned char>(bytes[i]);
        if ((c < 0x20 && c != '\n') || c == 0x7F) {
            bytes[i] = '?';
        } else if (s.utf8 && c == 0xC2 && i + 1 < bytes.size() && static_cast<unsigned char>(bytes[i + 1]) >= 0x80 &&
                   static_cast<unsigned char>(bytes[i + 1]) <= 0x9F) {
            bytes.replace(i, 2, "?");
        }
    }
    std::fwrite(bytes.data(), 1, bytes.size(), to);
}

void write_text(const CheckStreams& s, std::FILE* to, std::string_view text) { write_named(s, to, {}, text); }

void complain(const CheckStreams& s, std::string_view name, std::string_view what, int reason) {
    std::fflush(s.out);
    write_text(s, s.err, t::program_prefix);
    write_named(s, s.err, name, std::string(what) + reason_suffix(reason) + "\n");
}

void print_usage(const CheckStreams& s, std::FILE* to, const std::string& default_path) {
    write_text(s, to, t::usage_head);
    write_named(s, to, default_path, t::usage_tail);
}

// Checks one open file and writes its reports as they are found.
Status check_file(const CheckStreams& s, std::string_view name, std::FILE* file, std::uint64_t early_end,
                  bool warnings_are_errors) {
    std::string text;
    bool errors = false;
    ScheduleCheck check([&](const Report& r) {
        if (counts_as_error(r.finding, warnings_are_errors)) errors = true;
        text = ":";  // appended piece by piece: a sum here draws a false -Wrestrict at -O3
        text += std::to_string(r.line);
        text += ": ";
        text += severity_word(message(r.finding).severity);
        text += ": ";
        text += r.text;
        text += '\n';
        write_named(s, s.out, name, text);
    });
    if (early_end != 0) check.add_end_mark(early_end);
    DataLines lines(file, true);  // each line as the viewer reads it, and as it stands
    std::string_view line;
    LineReader::Status status;
    while ((status = lines.reader().next(line)) == LineReader::Status::line) check.add_line(lines.bytes(), line);
    const int read_error = errno;
    check.finish();
    if (status == LineReader::Status::error) {
        complain(s, name, t::read_failure, read_error);
        return failed;
    }
    return errors ? found : clean;
}

Status check_path(const CheckStreams& s, const std::string& path, bool warnings_are_errors) {
    const bool standard_input = path == t::standard_input_name;
    std::FILE* file = standard_input ? s.in : open_for_reading(path);
    if (!file) {
        complain(s, path, t::open_failure, errno);
        return failed;
    }
    Status status;
    CheckInput input;
    try {
        if (!prepare_input(file, input)) {
            complain(s, path, t::read_failure, errno);
            status = failed;
        } else {
            status = check_file(s, path, input.file, input.early_end_line, warnings_are_errors);
        }
    } catch (const std::bad_alloc&) {
        complain(s, path, t::read_failure, ENOMEM);
        status = failed;
    } catch (const TableFailure& f) {
        complain(s, path, t::read_failure, f.reason);
        status = failed;
    }
    if (input.copied) std::fclose(input.file);
    if (!standard_input) std::fclose(file);
    return status;
}

// Reports that did not reach their reader are no check. A write that failed
// earlier left no reason of its own behind: that is an I/O error.
bool output_written(const CheckStreams& s) {
    errno = 0;
    if (std::fflush(s.out) == 0 && !std::ferror(s.out)) return true;
    const int reason = errno != 0 ? errno : EIO;
    write_text(s, s.err, t::program_prefix);
    write_text(s, s.err, std::string(t::write_failure) + reason_suffix(reason) + "\n");
    return false;
}

}  // namespace

int run_check(const std::vector<std::string>& args, const std::string& program_path, const EnvLookup& env,
              const CheckStreams& streams) {
    const std::string default_path = default_data_path(program_path, env);
    switch (first_long_option(args)) {
    case LongOption::help:
        print_usage(streams, streams.out, default_path);
        return output_written(streams) ? clean : failed;
    case LongOption::version:
        write_text(streams, streams.out, t::version_line);
        return output_written(streams) ? clean : failed;
    case LongOption::none: break;
    }

    std::vector<std::string> paths;
    bool options_end = false;
    bool warnings_are_errors = false;
    for (const std::string& arg : args) {
        const std::optional<CommandOption> option = options_end ? std::nullopt : dash_option(arg);
        if (option && arg == "--") {
            options_end = true;
        } else if (option && option->asks_for_usage() && option->rest.empty()) {
            print_usage(streams, streams.out, default_path);
            return output_written(streams) ? clean : failed;
        } else if (option && (arg == t::warnings_are_errors_short || arg == t::warnings_are_errors_long)) {
            warnings_are_errors = true;
        } else if (option) {
            write_text(streams, streams.err, t::program_prefix);
            write_named(streams, streams.err, {}, t::unknown_option);
            write_named(streams, streams.err, arg, "\n");
            print_usage(streams, streams.err, default_path);
            return failed;
        } else {
            paths.push_back(arg);
        }
    }
    if (paths.empty()) paths.push_back(default_path);
    // Standard input is read once, where it is first named.
    bool input_named = false;
    std::erase_if(paths, [&](const std::string& path) {
        if (path != t::standard_input_name) return false;
        const bool again = input_named;
        input_named = true;
        return again;
    });

    Status worst = clean;
    for (const std::string& path : paths) {
        const Status status = check_path(streams, path, warnings_are_errors);
        if (status > worst) worst = status;
    }
    if (!output_written(streams)) return failed;
    return worst;
}

}  // namespace kalvio::check
