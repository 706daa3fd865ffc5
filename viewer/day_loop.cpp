// The day loop and the day listing: which days are shown, and the scan of the data
// file that picks out the day's entries.
#include "viewer/day_loop.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

#include "common/sjis.h"
#include "common/weekday_names.h"
#include "viewer/columns.h"
#include "viewer/day_batch.h"
#include "viewer/day_heading.h"
#include "viewer/day_scan.h"
#include "viewer/holidays.h"
#include "viewer/local_time_posix.h"
#include "viewer/options.h"
#include "viewer/programs.h"
#include "viewer/reader.h"
#include "viewer/texts.h"
#include "viewer/viewer_run.h"

namespace kalvio {

namespace {

// Where the next field begins when the field up to "," at `p` is exactly `name`;
// nullptr otherwise. Compared byte by byte so that a shorter line is never overread.
inline const char* after_weekday_field(const char* p, std::string_view name) {
    for (char c : name) {
        if (*p != c) return nullptr;
        ++p;
    }
    return *p == ',' ? p + 1 : nullptr;
}

// The end of the number field at `p` when its number is `wanted`, else nullptr.
inline const char* number_field_end(const char* p, int wanted, char delimiter) {
    int value;
    if (const char* digits_end = short_number(p, value)) {
        if (value != wanted) return nullptr;
        return *digits_end == delimiter ? digits_end : field_end(digits_end, delimiter);
    }
    if (atoi16(p) != wanted) return nullptr;
    return field_end(p, delimiter);
}

// match_star_entry compares a selector with the weekday name byte by byte.
constexpr bool two_bytes_without_slash(const std::array<std::string_view, 7>& names) {
    for (std::string_view name : names) {
        if (name.size() != 2 || name[0] == '/' || name[1] == '/' || name[0] == '\0' || name[1] == '\0') {
            return false;
        }
    }
    return true;
}
static_assert(two_bytes_without_slash(weekday_names));

void match_star_entry(ViewerRun& run, const DayScan& day, const char* body) {
    const char* selector = body + 1;
    // Decided on the selector's first bytes where they suffice, before any delimiter
    // is looked for. A selector is the day's weekday name exactly when the "/" follows
    // its two bytes (neither of which is a "/").
    const std::string_view w = day.weekday;
    const char* day_field;
    if (selector[0] == w[0] && selector[1] == w[1] && selector[2] == '/') {
        day_field = selector + 3;
        // Week of the month: 1 takes the first and third, 2 the second and fourth.
        const int week = (day.mday - 1) / 7;
        const std::int16_t k = atoi16(day_field);
        if (!(k == 0 || (k == 1 && (week == 0 || week == 2)) || (k == 2 && (week == 1 || week == 3)))) {
            return;
        }
    } else {
        const char kind = *selector;
        if (kind != '*' && !(kind >= '1' && kind <= '6' && day.month_class[kind - '1'])) return;
        // The usual selector is one character; selector[0] is no NUL, so [1] is in the line.
        const char* selector_end = selector[1] == '/' ? selector + 1 : field_end(selector, '/');
        if (!selector_end) return;
        if (const char* day_end = number_field_end(selector_end + 1, day.mday, ',')) {
            print_entry(run, day_end + 1);
        }
        return;
    }
    if (const char* day_end = field_end(day_field, ',')) print_entry(run, day_end + 1);
}

void match_dated_entry(ViewerRun& run, const DayScan& day, const char* body) {
    // Numbers first, read in place, so that a line of another date costs a byte or two
    // instead of a scan to its delimiter.
    const char* month_end = number_field_end(body, day.month, '/');
    if (!month_end) return;
    const char* day_end = number_field_end(month_end + 1, day.mday, ',');
    if (!day_end) return;
    const char* text = day_end + 1;
    if (day.show_programs && std::strchr(text, ':')) {
        run.scan.line_pos = text;
        if (show_program_entry(run, day.day_number) != 0) return;
    }
    print_entry(run, text);
}

// A label line: "@", the label character (one or two bytes), the name. A character
// below 20h (or none) gives a group without heading that -n can't hide.
void open_label_group(ViewerRun& run, const char* at) {
    LineScan& scan = run.scan;
    const unsigned char label = static_cast<unsigned char>(at[1]);
    // at[1] is no NUL when the key is a lead byte, so at[2] is still in the line.
    const std::string_view key(at + 1, label != 0 ? character_size(std::string_view(at + 1, 2)) : 0);
    scan.label_name.assign(key.data() + key.size());
    scan.label_hidden = false;
    if (label < 0x20) {
        scan.label_state = 0;
    } else if (hides_label(run.options.hidden_labels, key)) {
        scan.label_state = 0;
        scan.label_hidden = true;
    } else {
        scan.label_state = 1;
    }
}

// One data line, by its first character:
//   (empty) "#" "X" "x"     ignored
//   "P" "p"                 dropped; the rest is a label or entry line
//   "@" c name              label line
//   ["!"] weekday "," ...   programme entry (days with programmes)
//   ["!"] "*" sel "/" day "," text       star entry
//   ["!"] month "/" day "," text         dated entry, a dated programme when text has ":"
void scan_line(ViewerRun& run, const DayScan& day, const char* p) {
    const char first = *p;
    if (first == '\0' || first == '#' || first == 'X' || first == 'x') return;
    if (first == 'P' || first == 'p') ++p;
    if (*p == '@') {
        open_label_group(run, p);
        return;
    }
    LineScan& scan = run.scan;
    if (scan.label_hidden) return;
    scan.entry_color_class = 0;
    scan.entry_highlight = 0;
    if (*p == '!') {
        scan.entry_highlight = 1;
        ++p;
    }
    const char* body = p;
    scan.line_pos = body;
    if (day.show_programs) {
        if (const char* after = after_weekday_field(body, day.weekday)) {
            scan.line_pos = after;
            if (show_program_entry(run, day.day_number) != 0) return;
        }
        scan.line_pos = body;
    }
    if (!day.show_entries) return;
    if (*body == '*') {
        match_star_entry(run, day, body);
    } else {
        match_dated_entry(run, day, body);
    }
}

// What the day loop does at one of its steps: it moves to the day `offset` calendar
// days from today, then lists it, only tells the calendar of it, or does no more.
struct DayStep {
    enum class Action { none, calendar, list } action;
    int offset;
    int day_number;
    bool show_entries, show_programs;
};

int day_step_count(const ViewerOptions& o) { return 3 + std::max(0, static_cast<int>(o.extra_days)); }

// Yesterday, today and tomorrow, then the extra days, which start again at tomorrow.
DayStep day_step(const ViewerOptions& o, int step) {
    using Action = DayStep::Action;
    if (step < 3) {
        const std::uint8_t mode = o.show_modes[step];
        const bool all_hidden = o.show_modes[0] == 0 && o.show_modes[1] == 0 && o.show_modes[2] == 0;
        DayStep s{Action::none, step - 1, step, (mode & 1) != 0, (mode & 2) != 0};
        if (mode != 0 || (step == 1 && all_hidden)) {
            s.action = Action::list;  // with all three hidden, today's heading stands alone
        } else if (!(step == 2 && o.extra_days >= 1)) {
            s.action = Action::calendar;  // a hidden tomorrow is listed among the extra days
        }
        return s;
    }
    const int j = step - 3;
    return {j != 0 || o.show_modes[2] == 0 ? Action::list : Action::none, j + 1, j + 2, true, false};
}

}  // namespace

void refresh_day_fields(ViewerRun& run) {
    DayCursor& c = run.cursor;
    localtime_r(&c.time, &c.tm);
    c.month = static_cast<std::int16_t>(c.tm.tm_mon + 1);
    c.mday = static_cast<std::int16_t>(c.tm.tm_mday);
    c.wday = static_cast<std::int16_t>(c.tm.tm_wday);
}


std::optional<std::time_t> day_from_today(std::time_t now, int days) {
    if (days == 0) return now;  // today keeps the very moment, even in a repeated hour
    std::tm tm{};
    if (!localtime_r(&now, &tm)) return std::nullopt;
    tm.tm_mday += days;
    return moment_on_date(tm);
}

void print_label_heading(ViewerRun& run) {
    LineScan& scan = run.scan;
    if (run.options.no_labels || scan.label_state != 1 || scan.label_hidden) return;
    start_pager_group(run);
    scan.label_state = 2;
    run.line_buf = run.colors.label;
    run.line_buf += scan.label_name;
    run.line_buf += run.colors.reset;
    print_line(run);
}

void print_entry(ViewerRun& run, const char* text) {
    LineScan& scan = run.scan;
    scan.entry_color_class = 0;
    if (*text == '!') {
        scan.entry_color_class = static_cast<std::uint8_t>(text[1] - '0');
        text += text[1] != '\0' ? 2 : 1;
    }
    print_label_heading(run);
    entry_color(run);
    const std::size_t length = std::strlen(text);
    std::string& line = run.line_buf;
    line = run.scratch_buf;
    line += entry_indent;
    line.append(text, length);
    if (length < entry_text_width) line.append(entry_text_width - length, ' ');
    line += run.colors.reset;
    print_line(run);
}

namespace {

// Plans the read of `day` at day-loop step `step` to serve the listed days after it.
void plan_batch(const ViewerRun& run, DayBatch& batch, const DayScan& day, int step) {
    batch.begin_plan(day, step);
    const int last = day_step_count(run.options);
    for (int s = step + 1; s < last && batch.wants_day(); ++s) {
        const DayStep next = day_step(run.options, s);
        if (next.action != DayStep::Action::list) continue;
        std::tm tm{};
        const auto time = day_from_today(run.cursor.now, next.offset);
        if (!time) continue;  // a date the zone skipped is not listed
        localtime_r(&*time, &tm);
        batch.add_day(make_day_scan(next.day_number, next.show_entries, next.show_programs, tm.tm_mon + 1,
                                    tm.tm_mday, tm.tm_wday),
                      s);
    }
    batch.end_plan();
}

// Every line of the data file through scan_line for `day`, keeping in `batch` what the
// later days it serves may need.
void read_day(ViewerRun& run, const DayScan& day, DayBatch* batch) {
    if (!run.data_lines) return;
    LineReader& lines = *run.data_lines;
    std::string_view line;
    LineReader::Status status;
    bool keeping = batch && batch->serves_later_days();
    while ((status = lines.next(line)) == LineReader::Status::line) {
        if (!keeping) {
            scan_line(run, day, line.data());
            continue;
        }
        const DayBits days = batch->concern(line.data());
        if (days & 1) scan_line(run, day, line.data());
        if (days > 1) keeping = batch->keep(line, days);
    }
    // A read error ends the day's scan as the end of the file does; the later days
    // read the file for themselves.
    if (batch) {
        if (status == LineReader::Status::error) batch->abandon();
        batch->settle();
    }
}

void list_day_from(ViewerRun& run, int day_number, bool show_entries, bool show_programs,
                   DayBatch* batch, int step) {
    find_holiday(run);
    print_heading(run, day_number);

    const DayCursor& c = run.cursor;
    const DayScan day = make_day_scan(day_number, show_entries, show_programs, c.month, c.mday, c.wday);
    run.scan.label_state = 0;
    run.scan.label_hidden = false;
    if (const DayBits bit = batch ? batch->bit_of(step) : 0) {
        batch->replay(bit, [&run, &day](const char* line) { scan_line(run, day, line); });
    } else {
        if (batch) plan_batch(run, *batch, day, step);
        read_day(run, day, batch);
    }
    start_pager_group(run);
    print_separator(run);
}

}  // namespace

void list_day(ViewerRun& run, int day_number, bool show_entries, bool show_programs) {
    list_day_from(run, day_number, show_entries, show_programs, nullptr, 0);
}

void run_day_loop(ViewerRun& run) {
    DayCursor& c = run.cursor;
    const ViewerOptions& o = run.options;

    // The day before yesterday is only passed to the calendar, which needs it to find
    // a substitute holiday on yesterday.
    if (const auto time = day_from_today(c.now, -2)) {
        c.time = *time;
        find_holiday(run);
    }

    DayBatch batch;
    DayBatch* days_together = run.batch_days ? &batch : nullptr;
    const int steps = day_step_count(o);
    for (int s = 0; s < steps; ++s) {
        const DayStep step = day_step(o, s);
        const auto time = day_from_today(c.now, step.offset);
        if (!time) continue;  // a date the zone skipped: neither listed nor on the calendar
        c.time = *time;
        if (step.action == DayStep::Action::list) {
            list_day_from(run, step.day_number, step.show_entries, step.show_programs, days_together, s);
        } else if (step.action == DayStep::Action::calendar) {
            find_holiday(run);
        }
        if (run.data_lines) run.data_lines->rewind();
    }
}

}  // namespace kalvio
