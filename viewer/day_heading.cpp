// The day heading and its countdown words.
#include "viewer/day_heading.h"

#include <cstdio>
#include <iterator>
#include <string>
#include <string_view>

#include "common/weekday_names.h"
#include "viewer/columns.h"
#include "viewer/texts.h"
#include "viewer/viewer_run.h"

namespace kalvio {

namespace {

constexpr std::size_t heading_word_width = 14;  // countdown word and its blanks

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

}  // namespace

void print_heading(ViewerRun& run, int day_number) {
    const DayCursor& c = run.cursor;
    std::string& line = run.line_buf;
    line = countdown_word(day_number);
    const std::size_t word_size = line.size();
    line += texts::day_sigh;
    if (word_size < heading_word_width) append_padding(run, line, heading_word_width - word_size);

    line += ' ';
    append_number(line, c.tm.tm_year + 1900L, "%04ld");
    line += "年";
    append_number(line, c.month, "%2ld");
    line += "月";
    append_number(line, c.mday, "%2ld");
    line += "日  ";

    if (c.wday == 0 || c.day_kind == holiday) {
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

    if (c.day_kind != ordinary_day) {
        line = entry_indent;
        line += c.day_kind == holiday ? run.colors.holiday : run.colors.reset;
        line += run.scratch_buf;
        print_line(run);
    }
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

}  // namespace kalvio
