// kvical's run: the command line, the schedule read as the viewer reads it, and one
// event written for every entry that applies on some day.
#include "kvical/kvical.h"

#include <cerrno>
#include <memory>
#include <new>
#include <string_view>

#include "common/cp932_convert.h"
#include "common/failure_reason_posix.h"
#include "common/input_posix.h"
#include "common/long_options.h"
#include "common/program_path_posix.h"
#include "common/text_lines.h"
#include "common/utf8_input.h"
#include "kvical/calendar.h"
#include "kvical/event_plan.h"
#include "kvical/event_uid.h"
#include "kvical/texts.h"
#include "viewer/data_input.h"
#include "viewer/options.h"
#include "viewer/reader.h"
#include "viewer/texts.h"

namespace kalvio::kvical {

namespace {

struct KvicalOptions {
    std::string data_path;
    std::string hidden_labels;  // -n: label characters whose groups are left out
};

struct KvicalRun {
    KvicalOptions options;
    std::time_t clock = 0;
    std::FILE* out = nullptr;
    std::FILE* err = nullptr;
    bool utf8_locale = false;
};

// A text of the program's own (CP932) in the locale's encoding.
void append_text(const KvicalRun& run, std::string_view text, std::string& bytes) {
    if (!run.utf8_locale) {
        bytes += text;
        return;
    }
    Cp932ToUtf8 converter;
    converter.convert(text, bytes);
    converter.finish(bytes);
}

// A message line to `stream`: `before` and `after` are the program's own texts, `name`
// a file name or an argument, written as the user typed it.
void say_named(const KvicalRun& run, std::FILE* stream, std::string_view before, std::string_view name,
               std::string_view after = {}) {
    std::string bytes;
    append_text(run, before, bytes);
    bytes += name;
    append_text(run, after, bytes);
    bytes += '\n';
    std::fwrite(bytes.data(), 1, bytes.size(), stream);
}

void say(const KvicalRun& run, std::FILE* stream, std::string_view text) { say_named(run, stream, text, {}); }

void print_usage(const KvicalRun& run, std::FILE* stream) {
    for (std::string_view line : texts::usage_lines) say(run, stream, line);
    say_named(run, stream, texts::usage_default_prefix, run.options.data_path);
}

enum class ArgsOutcome { calendar, usage, version, refused };

ArgsOutcome read_arguments(KvicalRun& run, const std::vector<std::string>& args) {
    switch (first_long_option(args)) {
        case LongOption::help: return ArgsOutcome::usage;
        case LongOption::version: return ArgsOutcome::version;
        case LongOption::none: break;
    }
    bool file_named = false;
    for (const std::string& arg : args) {
        if (!is_option_argument(arg)) {
            if (file_named) {
                say_named(run, run.err, texts::second_file, arg);
                return ArgsOutcome::refused;
            }
            run.options.data_path = arg;
            file_named = true;
            continue;
        }
        const char letter = arg.size() > 1 ? arg[1] : '\0';
        if (letter == 'n' || letter == 'N') {
            // As the viewer takes it: the characters after the letter, "-n" alone none.
            run.options.hidden_labels = locale_text(arg.substr(2), run.utf8_locale);
        } else if ((letter == 'h' || letter == '?') && arg.size() == 2) {
            return ArgsOutcome::usage;
        } else {
            say_named(run, run.err, texts::unknown_option, arg);
            return ArgsOutcome::refused;
        }
    }
    return ArgsOutcome::calendar;
}

// The calendar's form of a CP932 text from the schedule: UTF-8, without the control
// characters that a calendar text can't hold. An escape sequence (ESC "[" up to its
// final byte) colours the text on a terminal and is not part of what it shows.
std::string calendar_text(std::string_view cp932) {
    std::string utf8;
    Cp932ToUtf8 converter;
    converter.convert(cp932, utf8);
    converter.finish(utf8);
    std::string text;
    text.reserve(utf8.size());
    for (std::size_t i = 0; i < utf8.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(utf8[i]);
        if (c == '\x1b' && i + 1 < utf8.size() && utf8[i + 1] == '[') {
            i += 2;
            while (i < utf8.size() && !(utf8[i] >= 0x40 && utf8[i] <= 0x7E)) ++i;
            continue;
        }
        if ((c < 0x20 && c != '\t') || c == 0x7F) continue;
        text += static_cast<char>(c);
    }
    return text;
}

// The label group the lines belong to, as the viewer keeps it.
struct LabelGroup {
    std::string label;     // the label line after its "@"; empty before the first
    std::string category;  // UTF-8 heading; empty for a group without one
    bool hidden = false;
};

// As the viewer opens a group: a key below 20h (or none) gives a group without heading
// that -n can't hide.
void open_group(const KvicalRun& run, LabelGroup& group, const DataLine& line) {
    group.label.assign(line.key().data());  // the key and the name
    group.category.clear();
    group.hidden = false;
    if (line.kind == LineKind::label_end) return;
    if (hides_label(run.options.hidden_labels, line.key())) {
        group.hidden = true;
        return;
    }
    group.category = calendar_text(line.text);
}

class CalendarOutput {
public:
    explicit CalendarOutput(std::FILE* out) : out_(out) {}
    bool write(const std::string& text) {
        if (failed_) return false;
        if (!text.empty() && std::fwrite(text.data(), 1, text.size(), out_) != text.size()) {
            error_ = errno;
            failed_ = true;
        }
        return !failed_;
    }
    bool finish() {
        if (!failed_ && (std::fflush(out_) != 0 || std::ferror(out_))) {
            error_ = errno;
            failed_ = true;
        }
        return !failed_;
    }
    int error() const { return error_; }

private:
    std::FILE* out_;
    bool failed_ = false;
    int error_ = 0;
};

// `status` once what was said reached standard output; else the failure.
int after_flush(const KvicalRun& run, int status) {
    errno = 0;
    if (std::fflush(run.out) == 0 && !std::ferror(run.out)) return status;
    say(run, run.err, std::string(texts::output_failure) + reason_suffix(errno != 0 ? errno : EIO));
    return 1;
}

DayNumber today_of(std::time_t clock) {
    std::tm tm{};
    localtime_r(&clock, &tm);
    return day_number(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday);
}

int write_calendar(KvicalRun& run) {
    const std::string& path = run.options.data_path;
    std::FILE* file = open_data_file(path);
    if (!file) {
        say_named(run, run.err, {}, path, std::string(kalvio::texts::open_failure) + reason_suffix(errno));
        return 1;
    }
    const std::unique_ptr<std::FILE, int (*)(std::FILE*)> closing(file, std::fclose);
    // Read exactly as the viewer reads its data file.
    DataLines data_lines(file);
    LineReader& lines = data_lines.reader();

    CalendarOutput output(run.out);
    std::string head, tail, event;
    if (!calendar_frame(head, tail)) {
        say(run, run.err, std::string(texts::write_failure) + reason_suffix(ENOMEM));
        return 1;
    }
    output.write(head);

    const DayNumber today = today_of(run.clock);
    ListedDays listed_days;
    EventUids uids;
    LabelGroup group;
    std::string_view line;
    LineReader::Status status;
    bool no_memory = false;
    while ((status = lines.next(line)) == LineReader::Status::line) {
        // Read by the viewer's own classifier, so the two never disagree on a line.
        const LineDetails details = describe_line(line.data());
        const LineKind kind = details.line.kind;
        if (kind == LineKind::label || kind == LineKind::label_end) {
            open_group(run, group, details.line);
            continue;
        }
        if (group.hidden) continue;
        const auto plan = plan_event(details, today, listed_days);
        if (!plan) continue;
        EventTexts texts;
        texts.uid = uids.next(group.label, line);
        texts.summary = calendar_text(plan->summary);
        texts.description = calendar_text(plan->description);
        texts.category = group.category;
        texts.highlighted = details.line.highlight;
        if (!event_text(*plan, texts, run.clock, event)) {
            no_memory = true;
            break;
        }
        if (!output.write(event)) break;
    }
    const int read_error = status == LineReader::Status::error ? errno : 0;
    if (no_memory) {
        say(run, run.err, std::string(texts::write_failure) + reason_suffix(ENOMEM));
        return 1;
    }
    if (status == LineReader::Status::error) {
        say_named(run, run.err, texts::read_failure, path, reason_suffix(read_error));
        return 1;
    }
    output.write(tail);
    if (!output.finish()) {
        say(run, run.err, std::string(texts::write_failure) + reason_suffix(output.error()));
        return 1;
    }
    return 0;
}

}  // namespace

int run_kvical(const std::vector<std::string>& args, const EnvLookup& env, std::time_t clock, std::FILE* out,
               std::FILE* err, bool utf8_locale) {
    KvicalRun run;
    run.clock = clock;
    run.out = out;
    run.err = err;
    run.utf8_locale = utf8_locale;
    // The same file as the viewer's and the merge's when none is named.
    run.options.data_path = default_data_path(args.empty() ? std::string() : args[0], env);

    const std::vector<std::string> options(args.empty() ? args.end() : args.begin() + 1, args.end());
    switch (read_arguments(run, options)) {
        case ArgsOutcome::usage:
            print_usage(run, run.out);
            return after_flush(run, 0);
        case ArgsOutcome::version:
            say(run, run.out, texts::version_line);
            return after_flush(run, 0);
        case ArgsOutcome::refused:
            print_usage(run, run.err);
            return 1;
        case ArgsOutcome::calendar:
            break;
    }
    try {
        return write_calendar(run);
    } catch (const std::bad_alloc&) {
        say(run, run.err, std::string(texts::write_failure) + reason_suffix(ENOMEM));
        return 1;
    }
}

}  // namespace kalvio::kvical
