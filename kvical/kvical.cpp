// kvical's run: the command line, the schedule read as the viewer reads it, and one
// event written for every entry that applies on some day.
#include "kvical/kvical.h"

#include <cerrno>
#include <algorithm>
#include <memory>
#include <optional>
#include <new>
#include <string_view>

#include "common/cp932_convert.h"
#include "common/failure_reason_posix.h"
#include "common/input_posix.h"
#include "common/command_line_posix.h"
#include "common/output_posix.h"
#include "common/program_path_posix.h"
#include "common/text_lines.h"
#include "common/utf8_input.h"
#include "common/utf8_sequences.h"
#include "kvical/calendar.h"
#include "kvical/event_plan.h"
#include "kvical/event_uid.h"
#include "kvical/texts.h"
#include "schedule/data_file.h"
#include "schedule/labels.h"
#include "schedule/lines.h"
#include "schedule/texts.h"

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

// A message line to `stream`: `before` and `after` are the program's own texts, `name`
// a file name or an argument, written as the user typed it.
void say_named(const KvicalRun& run, std::FILE* stream, std::string_view before, std::string_view name,
               std::string_view after = {}) {
    std::string bytes;
    append_in_locale(bytes, before, run.utf8_locale);
    bytes += name;
    append_in_locale(bytes, after, run.utf8_locale);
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
        const std::optional<CommandOption> option = command_option(arg);
        if (!option) {
            if (file_named) {
                say_named(run, run.err, texts::second_file, arg);
                return ArgsOutcome::refused;
            }
            run.options.data_path = arg;
            file_named = true;
            continue;
        }
        if (option->folded() == 'n') {
            // As the viewer takes it: the characters after the letter, "-n" alone none.
            run.options.hidden_labels = locale_text(option->rest, run.utf8_locale);
        } else if (option->asks_for_usage() && option->rest.empty()) {
            return ArgsOutcome::usage;
        } else {
            say_named(run, run.err, texts::unknown_option, arg);
            return ArgsOutcome::refused;
        }
    }
    return ArgsOutcome::calendar;
}

// Where an escape sequence that begins at `text[at]` (ESC, or a C1 control written in
// UTF-8) ends: CSI up to its final byte, OSC and the other strings (DCS, SOS, PM, APC)
// up to BEL or ST, any other sequence after its final byte. 0 when no sequence begins
// there.
std::size_t escape_end(std::string_view text, std::size_t at) {
    const auto byte = [&](std::size_t i) { return i < text.size() ? static_cast<unsigned char>(text[i]) : 0u; };
    unsigned kind;  // the final byte of ESC's two-byte form: '[' CSI, ']' OSC...
    std::size_t i;
    if (byte(at) == 0x1B) {
        kind = byte(at + 1);
        i = at + 2;
        if (at + 1 >= text.size()) return text.size();
    } else if (byte(at) == 0xC2 && byte(at + 1) >= 0x80 && byte(at + 1) <= 0x9F) {
        kind = byte(at + 1) - 0x40;  // C1 control 8xh/9xh is ESC followed by 4xh/5xh
        i = at + 2;
    } else {
        return 0;
    }
    const auto string_end = [&](std::size_t from) {
        for (std::size_t k = from; k < text.size(); ++k) {
            if (byte(k) == 0x07) return k + 1;
            if (byte(k) == 0x1B && byte(k + 1) == '\\') return k + 2;
            if (byte(k) == 0xC2 && byte(k + 1) == 0x9C) return k + 2;
        }
        return text.size();
    };
    switch (kind) {
        case '[':
            // Parameter bytes 30h-3Fh, intermediate bytes 20h-2Fh, a final byte 40h-7Eh;
            // a sequence cut short ends where it stops fitting.
            while (byte(i) >= 0x30 && byte(i) <= 0x3F) ++i;
            while (byte(i) >= 0x20 && byte(i) <= 0x2F) ++i;
            return byte(i) >= 0x40 && byte(i) <= 0x7E ? i + 1 : i;
        case ']': case 'P': case 'X': case '^': case '_':
            return string_end(i);
        default:
            if (byte(at) != 0x1B) return i;  // any other C1 control alone
            // ESC, intermediate bytes 20h-2Fh, a final byte 30h-7Eh.
            i = at + 1;
            while (byte(i) >= 0x20 && byte(i) <= 0x2F) ++i;
            return byte(i) >= 0x30 && byte(i) <= 0x7E ? i + 1 : i;
    }
}

// The calendar's form of a UTF-8 text from the schedule: without the control characters
// that a calendar text can't hold, nor the escape sequences that colour or retitle a
// terminal, which are no part of what it shows. TAB stays.
std::string calendar_text(std::string_view utf8) {
    std::string text;
    text.reserve(utf8.size());
    for (std::size_t i = 0; i < utf8.size();) {
        if (const std::size_t end = escape_end(utf8, i)) {
            i = end;
            continue;
        }
        const unsigned char c = static_cast<unsigned char>(utf8[i++]);
        if ((c < 0x20 && c != '\t') || c == 0x7F) continue;
        text += static_cast<char>(c);
    }
    return text;
}

std::string utf8_of_cp932(std::string_view cp932) {
    return in_locale(cp932, true);
}

// A line as the file holds it and as the viewer reads it. A UTF-8 line was converted to
// CP932 to be read: a text within it is taken from the line's own bytes, so characters
// that CP932 lacks reach the calendar as they are.
class LineSource {
public:
    LineSource(std::string_view viewed, std::string_view raw, bool first_line) : viewed_(viewed) {
        if (first_line && raw.starts_with(utf8_mark)) raw.remove_prefix(utf8_mark.size());
        // A line cut at the reader's bound was judged without a character the cut left
        // unfinished: what was read must convert to the viewed line exactly.
        for (std::size_t drop = 0; drop <= 3 && drop <= raw.size(); ++drop) {
            const std::string_view whole = raw.substr(0, raw.size() - drop);
            if (line_encoding(whole) == LineEncoding::utf8 && utf8_to_cp932(whole) == viewed) {
                utf8_ = whole;
                return;
            }
        }
    }

    // `text` (within the viewed line, or anywhere for a text of the program's own) in
    // UTF-8.
    std::string utf8(std::string_view text) const {
        const char* begin = viewed_.data();
        if (!utf8_ || text.data() < begin || text.data() + text.size() > begin + viewed_.size()) {
            return utf8_of_cp932(text);
        }
        const std::size_t from = static_cast<std::size_t>(text.data() - begin), to = from + text.size();
        // Each UTF-8 character became one CP932 character: walk both side by side.
        const auto* p = reinterpret_cast<const unsigned char*>(utf8_->data());
        const std::size_t n = utf8_->size();
        std::size_t at = 0, cp932_at = 0, start = n, end = n;
        std::string one;
        while (at < n) {
            if (cp932_at >= from && start == n) start = at;
            if (cp932_at >= to) {
                end = at;
                break;
            }
            char32_t c;
            const std::size_t length = utf8_character(p + at, n - at, c);
            if (length == 0) break;
            one.clear();
            append_cp932(c, one);
            at += length;
            cp932_at += one.size();
        }
        if (start == n) return {};
        return std::string(utf8_->substr(start, std::min(end, n) - start));
    }

private:
    std::string_view viewed_;
    std::optional<std::string_view> utf8_;
};

// The label group the lines belong to, as the viewer keeps it.
struct OpenGroup {
    std::string label;     // the label line after its "@"; empty before the first
    std::string category;  // UTF-8 heading; empty for a group without one
    bool hidden = false;
};

// As the viewer opens a group (schedule/labels.h).
void open_group(const KvicalRun& run, OpenGroup& group, const DataLine& line, const LineSource& source) {
    group.label.assign(line.key().data());  // the key and the name
    group.category.clear();
    const LabelGroup kind = label_group(line, run.options.hidden_labels);
    group.hidden = kind == LabelGroup::hidden;
    if (kind == LabelGroup::headed) group.category = calendar_text(source.utf8(line.text));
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
        say_named(run, run.err, {}, path, std::string(schedule_texts::open_failure) + reason_suffix(errno));
        return 1;
    }
    const std::unique_ptr<std::FILE, int (*)(std::FILE*)> closing(file, std::fclose);
    // Read exactly as the viewer reads its data file.
    DataLines data_lines(file, true);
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
    OpenGroup group;
    std::string_view line;
    LineReader::Status status;
    bool no_memory = false;
    bool first_line = true;
    while ((status = lines.next(line)) == LineReader::Status::line) {
        const LineSource source(line, data_lines.bytes(), first_line);
        first_line = false;
        // Read by the viewer's own classifier, so the two never disagree on a line.
        const LineDetails details = describe_line(line.data());
        const LineKind kind = details.line.kind;
        if (kind == LineKind::label || kind == LineKind::label_end) {
            open_group(run, group, details.line, source);
            continue;
        }
        if (group.hidden) continue;
        const auto plan = plan_event(details, today, listed_days);
        if (!plan) continue;
        EventTexts texts;
        texts.uid = uids.next(group.label, line);
        texts.summary = calendar_text(source.utf8(plan->summary));
        texts.description = calendar_text(source.utf8(plan->description));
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
