// The day loop and the day listing: which days are shown, each day's heading, and
// the scan of the data file that picks out the day's entries.
#include "viewer/day_loop.h"

#include <cstdio>
#include <cstring>
#include <iterator>
#include <string>
#include <string_view>

#include "common/sjis.h"
#include "common/weekday_names.h"
#include "viewer/holidays.h"
#include "viewer/programs.h"
#include "viewer/texts.h"
#include "viewer/viewer_run.h"

namespace kalvio {

namespace {

constexpr std::size_t heading_word_width = 14;  // countdown word and its blanks
constexpr std::size_t entry_text_width = 71;
constexpr std::string_view entry_indent = "        ";

// Countdown words past the fifth day: the first rule whose unit divides the number of
// days after today gives the word. Weeks are only named within the first month.
struct CountdownUnit {
    int days;
    int below_day_number;  // the rule applies only to smaller day numbers; 0: always
    std::string_view suffix;
};
constexpr CountdownUnit countdown_units[] = {
    {365, 0, "年後"},
    {30, 0, "カ月後"},
    {7, 31, "週間後"},
    {1, 0, "日後"},
};

void append_number(std::string& out, long value, const char* format) {
    char digits[24];
    const int n = std::snprintf(digits, sizeof digits, format, value);
    if (n > 0) out.append(digits, static_cast<std::size_t>(n));
}

// The byte that ends the field starting at `p`, or nullptr when the line (a C string)
// ends first. Fields are read in place rather than copied out: numbers stop at the
// delimiter, which is no digit, and texts are compared as the span before it.
inline const char* field_end(const char* p, char delimiter) {
    return std::strchr(p, delimiter);
}

inline bool field_is(const char* begin, const char* end, std::string_view name) {
    return static_cast<std::size_t>(end - begin) == name.size() &&
           std::memcmp(begin, name.data(), name.size()) == 0;
}

// Where the next field begins when the field up to "," at `p` is exactly `name`;
// nullptr otherwise. Compared byte by byte so that a shorter line is never overread.
inline const char* after_weekday_field(const char* p, std::string_view name) {
    for (char c : name) {
        if (*p != c) return nullptr;
        ++p;
    }
    return *p == ',' ? p + 1 : nullptr;
}

// What is fixed for one listed day while its lines are scanned.
struct DayScan {
    int day_number;
    bool show_entries, show_programs;
    std::string_view weekday;
    std::int16_t month, mday;
    bool month_class[6];  // star selectors "1" to "6"
};

void print_heading(ViewerRun& run, int day_number) {
    const DayCursor& c = run.cursor;
    std::string& line = run.line_buf;
    line = countdown_word(day_number);
    const std::size_t word_size = line.size();
    line += texts::day_sigh;
    if (word_size < heading_word_width) line.append(heading_word_width - word_size, ' ');

    line += ' ';
    append_number(line, c.tm.tm_year + 1900L, "%04ld");
    line += "年";
    append_number(line, c.month, "%2ld");
    line += "月";
    append_number(line, c.mday, "%2ld");
    line += "日  ";

    if (c.wday == 0 || c.day_kind == 2) {
        line += run.colors.holiday;
    } else if (c.wday == 6) {
        line += run.colors.saturday;
    }
    line += weekday_names[c.wday];
    line += "曜日";
    line += run.colors.reset;

    if (day_number == 1) {
        line += "    ";
        append_number(line, c.tm.tm_hour, "%2ld");
        line += "時";
        append_number(line, c.tm.tm_min, "%02ld");
        line += "分";
    }
    print_line(run);

    if (c.day_kind != 0) {
        line = entry_indent;
        line += c.day_kind == 2 ? run.colors.holiday : run.colors.reset;
        line += run.scratch_buf;
        print_line(run);
    }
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
        const char* selector_end = field_end(selector, '/');
        if (!selector_end) return;
        day_field = selector_end + 1;
        // atoi stops at the ",", so the number is read before the field's end is found.
        if (atoi16(day_field) != day.mday) return;
    }
    if (const char* day_end = field_end(day_field, ',')) print_entry(run, day_end + 1);
}

void match_dated_entry(ViewerRun& run, const DayScan& day, const char* body) {
    // Numbers first, read in place (atoi stops at the delimiter), so that a line of
    // another date costs a byte or two instead of a scan to its delimiter.
    if (atoi16(body) != day.month) return;
    const char* month_end = field_end(body, '/');
    if (!month_end) return;
    const char* day_field = month_end + 1;
    if (atoi16(day_field) != day.mday) return;
    const char* day_end = field_end(day_field, ',');
    if (!day_end) return;
    const char* text = day_end + 1;
    if (day.show_programs && std::strchr(text, ':')) {
        run.scan.line_pos = text;
        if (show_program_entry(run, day.day_number) != 0) return;
    }
    print_entry(run, text);
}

// A label line: "@", the label character, the name. A character below 20h (or none)
// gives a group without heading that -n can't hide.
void open_label_group(ViewerRun& run, const char* at) {
    LineScan& scan = run.scan;
    const unsigned char label = static_cast<unsigned char>(at[1]);
    scan.label_name.assign(label != 0 ? at + 2 : at + 1);
    scan.label_hidden = false;
    if (label < 0x20) {
        scan.label_state = 0;
    } else if (run.options.hidden_labels.find(static_cast<char>(label)) != std::string::npos) {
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

}  // namespace

void refresh_day_fields(ViewerRun& run) {
    DayCursor& c = run.cursor;
    localtime_r(&c.time, &c.tm);
    c.month = static_cast<std::int16_t>(c.tm.tm_mon + 1);
    c.mday = static_cast<std::int16_t>(c.tm.tm_mday);
    c.wday = static_cast<std::int16_t>(c.tm.tm_wday);
}

std::string countdown_word(int day_number) {
    if (day_number >= 0 && day_number < static_cast<int>(std::size(texts::day_words))) {
        return std::string(texts::day_words[day_number]);
    }
    const long after_today = day_number - 1L;
    std::string word;
    for (const CountdownUnit& unit : countdown_units) {
        if (unit.below_day_number != 0 && day_number >= unit.below_day_number) continue;
        if (after_today % unit.days != 0) continue;
        append_number(word, after_today / unit.days, "%ld");
        word += unit.suffix;
        break;
    }
    return word;
}

std::time_t day_from_today(std::time_t now, int days) {
    if (days == 0) return now;  // today keeps the very moment, even in a repeated hour
    std::tm tm{};
    localtime_r(&now, &tm);
    tm.tm_mday += days;
    tm.tm_isdst = -1;
    return std::mktime(&tm);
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

void list_day(ViewerRun& run, int day_number, bool show_entries, bool show_programs) {
    find_holiday(run);
    print_heading(run, day_number);

    const DayCursor& c = run.cursor;
    const int month = c.month;
    const DayScan day = {
        .day_number = day_number,
        .show_entries = show_entries,
        .show_programs = show_programs,
        .weekday = weekday_names[c.wday],
        .month = c.month,
        .mday = c.mday,
        .month_class = {month % 2 == 1, month % 2 == 0, false, month % 3 == 1, month % 3 == 2,
                        month % 3 == 0},
    };

    run.scan.label_state = 0;
    run.scan.label_hidden = false;
    if (run.data_lines) {
        std::string_view line;
        // A read error ends the day's scan as the end of the file does.
        while (run.data_lines->next(line) == LineReader::Status::line) {
            scan_line(run, day, line.data());
        }
    }
    start_pager_group(run);
    print_separator(run);
}

void run_day_loop(ViewerRun& run) {
    DayCursor& c = run.cursor;
    const ViewerOptions& o = run.options;
    auto rewind = [&run] {
        if (run.data_lines) run.data_lines->rewind();
    };

    // The day before yesterday is only passed to the calendar, which needs it to find
    // a substitute holiday on yesterday.
    c.time = day_from_today(c.now, -2);
    find_holiday(run);

    const bool all_hidden = o.show_modes[0] == 0 && o.show_modes[1] == 0 && o.show_modes[2] == 0;
    for (int i = 0; i < 3; ++i) {
        c.time = day_from_today(c.now, i - 1);
        const std::uint8_t mode = o.show_modes[i];
        if (mode != 0) {
            list_day(run, i, (mode & 1) != 0, (mode & 2) != 0);
        } else if (i == 1 && all_hidden) {
            list_day(run, i, false, false);  // today's heading stands alone
        } else if (!(i == 2 && o.extra_days >= 1)) {
            find_holiday(run);  // hidden; a hidden tomorrow is listed among the extra days
        }
        rewind();
    }

    // Extra days start again at tomorrow; day numbers run past 16 bits for a huge -a.
    for (int j = 0; j < o.extra_days; ++j) {
        c.time = day_from_today(c.now, j + 1);
        if (j != 0 || o.show_modes[2] == 0) list_day(run, j + 2, true, false);
        rewind();
    }
}

}  // namespace kalvio
