// The data file's lines: their grammar, the one classifier that reads it, and the
// field scanner. The day listing and the store of a long listing both ask
// classify_line, so they can't disagree on what a line is; a checker or an exporter
// asks describe_line for every field.
//
// A line, by its first byte, the alternatives tried in this order:
//
//   line      = ""                                    blank
//             | "#" any                               comment
//             | ("X" | "x") any                       crossed out
//             | ["P" | "p"] rest                      the letter is dropped, nothing more
//   rest      = "@" [key] name                        label line; a key below 20h (or
//                                                     none) ends the group: no heading;
//                                                     a key is one character, a lead and
//                                                     a trail byte for a double-byte one
//             | ["!"] body                            entry line; "!" highlights it
//   body      = weekday "," programme                 weekday programme
//             | "*" weekday "/" week "," text         weekly entry
//             | "*" months any "/" day "," text       monthly entry
//             | month "/" day "," text                dated entry (a dated programme
//                                                     when text is a programme)
//   weekday   = one of weekday_names, exactly
//   months    = "*" every | "1" odd | "2" even | "4" "5" "6" first, second, third
//               month of each quarter
//   week      = number: 0 every week, 1 the first and third, 2 the second and fourth
//   programme = hour ":" minute "-" hour ":" minute "," title "," note
//               (each time field at most 2 characters; the note is the rest)
//   text      = ["!" class] shown
//
// A number is read as atoi16 reads it from the field's start; a field ends at the
// first delimiter after its start. A body that fits no form is malformed: the viewer
// never shows it. The merge's "-" deletion lines are entry lines here, whose month
// reads as 0 or below unless 16 bits wrap it round.
#pragma once

#include <cstddef>
#include <cstdint>
#include <charconv>
#include <cstring>
#include <string>
#include <string_view>

#include "common/sjis.h"
#include "common/weekday_names.h"

namespace kalvio {

enum class LineKind : std::uint8_t {
    blank,
    comment,
    crossed_out,
    label,              // key 20h or above: a group with a heading
    label_end,          // key below 20h or none: a group without heading
    weekday_programme,
    weekly_entry,
    monthly_entry,
    dated_entry,
    dated_programme,    // describe_line only: a dated entry whose text is a programme
    malformed,
};

// The months of a monthly entry, by its selector's first character
// (reader_detail::selector_months).
enum class StarMonths : std::uint8_t {
    every,              // "*"
    odd,                // "1"
    even,               // "2"
    first_of_quarter,   // "4": 1, 4, 7, 10
    second_of_quarter,  // "5": 2, 5, 8, 11
    third_of_quarter,   // "6": 3, 6, 9, 12
};
inline constexpr int star_months_count = 6;

// Why the viewer never shows a malformed line, or (from split_programme) a programme
// text it can't read.
enum class DropReason : std::uint8_t {
    none,
    no_month_delimiter,     // no "/" after the month field
    month_out_of_range,     // the month is not 1-12
    no_selector_delimiter,  // no "/" after a star entry's selector
    unknown_selector,       // neither a weekday name nor "*" "1" "2" "4" "5" "6" ("3" included)
    week_out_of_range,      // a weekly entry's week field is not 0, 1 or 2
    no_week_delimiter,      // no "," after a weekly entry's week field
    no_day_delimiter,       // no "," after the day field
    day_out_of_range,       // the day of month is not 1-31
    bad_time_range,         // a time field without its delimiter or over 2 characters
    no_title_delimiter,     // no "," after a programme's title
};

// The rule by which a line picks its days, as one number, so that a table indexed by
// it (DayRules) tells at one look-up on which listed days a line applies.
namespace day_rule {
inline constexpr int dated = 0;                                  // + month * 32 + day
inline constexpr int monthly = dated + 13 * 32;                  // + months * 32 + day
inline constexpr int weekly = monthly + star_months_count * 32;  // + weekday * 3 + week
inline constexpr int programme = weekly + 7 * 3;                 // + weekday
inline constexpr int label = programme + 7;                      // every day
inline constexpr int none = label + 1;                           // no day
inline constexpr int count = none + 1;

constexpr int dated_on(int month, int day) { return dated + month * 32 + day; }
constexpr int monthly_on(StarMonths months, int day) { return monthly + static_cast<int>(months) * 32 + day; }
constexpr int weekly_on(int weekday, int week) { return weekly + weekday * 3 + week; }
constexpr int programme_on(int weekday) { return programme + weekday; }
}  // namespace day_rule

// One line as classify_line reads it: its kind and the fields that tell on which days
// it applies. Pointers are into the line.
struct DataLine {
    LineKind kind = LineKind::blank;
    bool prefixed = false;        // a "P" or "p" was dropped
    bool highlight = false;       // entry lines: "!" before the body
    unsigned char label_key = 0;  // label lines: the byte after "@" (0: none)
    // Label lines: the key's bytes, which end where `text` begins: 2 for a double-byte
    // character, else 1 (0: none).
    std::uint8_t label_key_size = 0;
    std::int8_t weekday = -1;     // weekday programme, weekly entry: 0 Sunday to 6 Saturday
    StarMonths months = StarMonths::every;  // monthly entry
    std::int8_t week = 0;         // weekly entry: 0, 1 or 2
    std::int8_t month = 0;        // dated entry: 1-12
    std::int8_t day = 0;          // monthly and dated entries: day of month, 1-31
    DropReason reason = DropReason::none;  // malformed lines
    std::uint16_t rule = day_rule::none;
    const char* body = nullptr;   // entry lines: after the prefix and "!"
    // Label lines: the name. Weekday programmes: the programme after the weekday's ",".
    // Star and dated entries: the entry text after the day field's ",".
    const char* text = nullptr;

    // Label lines: the key, one character, as -n names it.
    std::string_view key() const { return std::string_view(text - label_key_size, label_key_size); }
};

// Classifies one line, a C string without its line end. Reads no further into the
// line than its kind and rule need: a programme's fields and an entry's colour class
// are split by split_programme and entry_text when the line is shown. Never allocates.
inline DataLine classify_line(const char* line);

// A programme: a weekday programme's text or a dated programme's entry text.
struct ProgrammeFields {
    std::int16_t start_hour = 0, start_minute = 0, end_hour = 0, end_minute = 0;
    std::string_view title;
    const char* note = nullptr;  // the rest of the line
    // After bad_time_range: the time field that has no delimiter within its two
    // characters, 0 (start hour) to 3 (end minute).
    std::int8_t bad_field = -1;
};

// Splits the programme at `text`: none, or why the text is no programme.
DropReason split_programme(const char* text, ProgrammeFields& fields);

// A programme whose four time fields add up to 0 has no known time: it shows as
// "??:??" and has no status, reminder or event time.
constexpr bool time_unknown(const ProgrammeFields& f) {
    return f.start_hour + f.start_minute + f.end_hour + f.end_minute == 0;
}
// Its end fields add up to 0: the programme's end is unknown.
constexpr bool end_unknown(const ProgrammeFields& f) { return f.end_hour + f.end_minute == 0; }

// Appends the start time as a programme line begins, "%2d:%02d": one or two digits
// make two characters, any other number keeps its own. No printf for the many
// programmes of a day.
inline void append_start_time(std::string& out, int hour, int minute) {
    const auto two_wide = [&out](int value, char pad) {
        if (value >= 0 && value <= 9) {
            out += pad;
            out += static_cast<char>('0' + value);
            return;
        }
        char digits[12];
        const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
        out.append(digits, end);
    };
    two_wide(hour, ' ');
    out += ':';
    two_wide(minute, '0');
}

// An entry text with its colour class taken off.
struct EntryText {
    std::uint8_t color_class = 0;  // the byte after a leading "!", less "0"; 0 none
    const char* shown = nullptr;
};

EntryText entry_text(const char* text);

// Every field of one line: classify_line's reading, with a dated entry whose text is a
// programme taken as a dated programme, and a weekday programme that can't be split
// as malformed (the viewer shows neither form then).
struct LineDetails {
    DataLine line;
    ProgrammeFields programme;  // weekday and dated programmes; a malformed weekday
                                // programme: as far as it splits, and where it failed
    EntryText entry;            // weekly, monthly and dated entries and dated programmes,
                                // which days without programmes show as entries
};

LineDetails describe_line(const char* line);

// Whether a weekly entry's week field takes the day of month `mday`.
constexpr bool week_takes(int week, int mday) {
    const int week_of_month = (mday - 1) / 7;
    return week == 0 || (week == 1 && (week_of_month == 0 || week_of_month == 2)) ||
           (week == 2 && (week_of_month == 1 || week_of_month == 3));
}

// Whether a monthly entry's months include `month` (1-12).
constexpr bool months_take(StarMonths months, int month) {
    switch (months) {
        case StarMonths::every: return true;
        case StarMonths::odd: return month % 2 == 1;
        case StarMonths::even: return month % 2 == 0;
        case StarMonths::first_of_quarter: return month % 3 == 1;
        case StarMonths::second_of_quarter: return month % 3 == 2;
        case StarMonths::third_of_quarter: return month % 3 == 0;
    }
    return false;
}

// Limit for a whole field (weekday, selector, month, day, title): lines are read
// whole at any length, so such a field is not cut short.
inline constexpr std::size_t whole_field = static_cast<std::size_t>(-1);

// Where the field at `text` ends, at `delimiter`; nullptr when the text ends first or
// the field has more than `limit` characters.
const char* find_field_end(const char* text, char delimiter, std::size_t limit);

// The classifier is defined here, so that the scan's loop over every line inlines it.
namespace reader_detail {

// The number field at `p`: its value as atoi16 reads it, and the delimiter that ends
// the field (nullptr when the line ends first). The usual field, one or two digits
// right before the delimiter, is read without a search and without a branch on how
// many digits it has, which varies from line to line; a digit there is no delimiter,
// so a longer number always takes the search.
inline const char* number_field(const char* p, char delimiter, int& value) {
    const unsigned d0 = static_cast<unsigned char>(p[0]) - unsigned{'0'};
    if (d0 <= 9) {
        const unsigned d1 = static_cast<unsigned char>(p[1]) - unsigned{'0'};
        const unsigned two = d1 <= 9;
        const char* end = p + 1 + two;  // in the line: p[two] is a digit, no NUL
        if (*end == delimiter) {
            value = static_cast<int>(d0 + ((9 * d0 + d1) & (0u - two)));
            return end;
        }
    }
    value = atoi16(p);
    return std::strchr(p, delimiter);
}

// The weekday of each second byte of a weekday name, -1 for other bytes: the names'
// second bytes all differ, so one look-up and one compare tell a name.
struct WeekdayIndex {
    signed char by_second_byte[256];
};

constexpr WeekdayIndex make_weekday_index() {
    WeekdayIndex index{};
    for (signed char& w : index.by_second_byte) w = -1;
    for (int d = 0; d < 7; ++d) {
        index.by_second_byte[static_cast<unsigned char>(weekday_names[d][1])] = static_cast<signed char>(d);
    }
    return index;
}
inline constexpr WeekdayIndex weekday_index = make_weekday_index();

// Every name is two bytes, the first above 7Fh and the second no delimiter, and no two
// share their second byte.
constexpr bool weekday_names_indexed() {
    for (int d = 0; d < 7; ++d) {
        const std::string_view name = weekday_names[d];
        if (name.size() != 2 || static_cast<unsigned char>(name[0]) < 0x80 || name[1] == '/' ||
            name[1] == ',' || name[1] == '\0') {
            return false;
        }
        if (weekday_index.by_second_byte[static_cast<unsigned char>(name[1])] != d) return false;
    }
    return true;
}
static_assert(weekday_names_indexed());

// The weekday whose name is the field at `p` up to `delimiter`, or -1. Most fields are
// told apart by their first byte, and no byte past the line's NUL is read.
inline int weekday_before(const char* p, char delimiter) {
    if (static_cast<unsigned char>(p[0]) < 0x80 || p[1] == '\0' || p[2] != delimiter) return -1;
    const int w = weekday_index.by_second_byte[static_cast<unsigned char>(p[1])];
    return w >= 0 && weekday_names[w][0] == p[0] ? w : -1;
}

// The selector characters of monthly entries; every other character selects none.
struct SelectorMonths {
    char selector;
    StarMonths months;
};
inline constexpr SelectorMonths selector_months[] = {
    {'*', StarMonths::every},
    {'1', StarMonths::odd},
    {'2', StarMonths::even},
    {'4', StarMonths::first_of_quarter},
    {'5', StarMonths::second_of_quarter},
    {'6', StarMonths::third_of_quarter},
};

// selector_months by character, -1 for none: one look-up instead of a jump that the
// random order of selectors would send astray.
struct MonthsIndex {
    signed char by_selector[256];
};

constexpr MonthsIndex make_months_index() {
    MonthsIndex index{};
    for (signed char& m : index.by_selector) m = -1;
    for (const SelectorMonths& row : selector_months) {
        index.by_selector[static_cast<unsigned char>(row.selector)] = static_cast<signed char>(row.months);
    }
    return index;
}
inline constexpr MonthsIndex months_index = make_months_index();

inline DataLine& malformed(DataLine& line, DropReason reason) {
    line.kind = LineKind::malformed;
    line.reason = reason;
    line.rule = day_rule::none;
    return line;
}

// The day field at `p` up to its "," and the text after it.
inline DataLine& read_day_field(DataLine& line, const char* p) {
    int day;
    const char* comma = number_field(p, ',', day);
    if (!comma) return malformed(line, DropReason::no_day_delimiter);
    if (day < 1 || day > 31) return malformed(line, DropReason::day_out_of_range);
    line.day = static_cast<std::int8_t>(day);
    line.text = comma + 1;
    return line;
}

inline DataLine& read_star_entry(DataLine& line, const char* selector) {
    if (const int w = weekday_before(selector, '/'); w >= 0) {
        int week;
        const char* comma = number_field(selector + 3, ',', week);
        if (!comma) return malformed(line, DropReason::no_week_delimiter);
        if (week < 0 || week > 2) return malformed(line, DropReason::week_out_of_range);
        line.kind = LineKind::weekly_entry;
        line.weekday = static_cast<std::int8_t>(w);
        line.week = static_cast<std::int8_t>(week);
        line.rule = static_cast<std::uint16_t>(day_rule::weekly_on(w, week));
        line.text = comma + 1;
        return line;
    }
    // Only the selector's first character counts.
    const int months = months_index.by_selector[static_cast<unsigned char>(selector[0])];
    if (months < 0) return malformed(line, DropReason::unknown_selector);
    line.months = static_cast<StarMonths>(months);
    // The usual selector is one character; selector[0] is no NUL, so [1] is in the line.
    const char* slash = selector[1] == '/' ? selector + 1 : std::strchr(selector, '/');
    if (!slash) return malformed(line, DropReason::no_selector_delimiter);
    line.kind = LineKind::monthly_entry;
    read_day_field(line, slash + 1);
    if (line.kind == LineKind::monthly_entry) {
        line.rule = static_cast<std::uint16_t>(day_rule::monthly_on(line.months, line.day));
    }
    return line;
}

inline DataLine& read_dated_entry(DataLine& line, const char* body) {
    int month;
    const char* slash = number_field(body, '/', month);
    if (!slash) return malformed(line, DropReason::no_month_delimiter);
    if (month < 1 || month > 12) return malformed(line, DropReason::month_out_of_range);
    line.kind = LineKind::dated_entry;
    line.month = static_cast<std::int8_t>(month);
    read_day_field(line, slash + 1);
    if (line.kind == LineKind::dated_entry) {
        line.rule = static_cast<std::uint16_t>(day_rule::dated_on(month, line.day));
    }
    return line;
}

// The body of an entry line at `p`, after any prefix and "!".
[[gnu::always_inline]] inline DataLine& read_body(DataLine& line, const char* p) {
    line.body = p;
    if (*p == '*') return read_star_entry(line, p + 1);
    if (const int w = weekday_before(p, ','); w >= 0) {
        line.kind = LineKind::weekday_programme;
        line.weekday = static_cast<std::int8_t>(w);
        line.rule = static_cast<std::uint16_t>(day_rule::programme_on(w));
        line.text = p + 3;
        return line;
    }
    return read_dated_entry(line, p);
}

// The first bytes that begin an entry's body straight away: any but those that make a
// blank line, a comment, a crossed-out line, a prefix, a label line or a highlight.
struct BodyStarts {
    bool table[256];
    constexpr bool operator[](unsigned char c) const { return table[c]; }
};

constexpr BodyStarts make_body_starts() {
    BodyStarts starts{};
    for (bool& b : starts.table) b = true;
    for (unsigned char c : {'\0', '#', 'X', 'x', 'P', 'p', '@', '!'}) starts.table[c] = false;
    return starts;
}
inline constexpr BodyStarts begins_body = make_body_starts();

}  // namespace reader_detail

[[gnu::always_inline]] inline DataLine classify_line(const char* p) {
    DataLine line;
    if (reader_detail::begins_body[static_cast<unsigned char>(*p)]) return reader_detail::read_body(line, p);
    switch (*p) {
        case '\0': line.kind = LineKind::blank; return line;
        case '#': line.kind = LineKind::comment; return line;
        case 'X': case 'x': line.kind = LineKind::crossed_out; return line;
        case 'P': case 'p': line.prefixed = true; ++p; break;
        default: break;
    }
    if (*p == '@') {
        const unsigned char key = static_cast<unsigned char>(p[1]);
        line.kind = key < 0x20 ? LineKind::label_end : LineKind::label;
        line.label_key = key;
        // p[1] is no NUL when the key is a lead byte, so p[2] is still in the line.
        line.label_key_size = key != 0 ? static_cast<std::uint8_t>(character_size(std::string_view(p + 1, 2))) : 0;
        line.rule = day_rule::label;
        line.text = p + 1 + line.label_key_size;
        return line;
    }
    if (*p == '!') {
        line.highlight = true;
        ++p;
    }
    return reader_detail::read_body(line, p);
}

}  // namespace kalvio
