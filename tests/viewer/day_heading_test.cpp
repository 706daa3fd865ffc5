// The day heading: countdown words, the date and weekday columns, weekday colours and
// today's clock.
#include <gtest/gtest.h>

#include <string>

#include "tests/viewer/day_fixture.h"
#include "viewer/day_heading.h"
#include "viewer/day_loop.h"

using namespace kalvio;
using kalvio::testing::DayRun;

namespace {

// The rule expected under a heading, without its newline or colour escapes; the tests add those
// themselves.
const std::string separator(79, '=');

}  // namespace

TEST(DayHeading, CountdownWord) {
    struct Case { int day_number; const char* word; };
    // Today is day 1, so the word follows from the number less one: 8 is 7 days off, one week.
    // Weeks end at 28 days, so 36 and 71 stay in days although 35 and 70 divide by seven. Months
    // are multiples of 30 days (361 gives 360 / 30 = 12), years multiples of 365 (10951 gives
    // 10950 / 365 = 30).
    const Case cases[] = {
        {0, "きのう"},     {1, "きょう"},     {2, "あした"},      {3, "あさって"},
        {4, "しあさって"}, {5, "4日後"},      {7, "6日後"},       {8, "1週間後"},
        {15, "2週間後"},   {22, "3週間後"},   {29, "4週間後"},    {30, "29日後"},
        {31, "1カ月後"},   {32, "31日後"},    {36, "35日後"},     {61, "2カ月後"},
        {71, "70日後"},    {361, "12カ月後"}, {366, "1年後"},     {731, "2年後"},
        {10951, "30年後"}, {32768, "32767日後"}, {40000, "39999日後"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.day_number);
        EXPECT_EQ(countdown_word(c.day_number), c.word);
    }
}

TEST(DayHeading, Columns) {
    // The countdown word and its blanks fill 14 bytes; the clock is today's alone.
    struct Case { const char* day; int day_number; const char* heading; };
    // The moment is the listed day itself, not today: the day number picks the word and the clock
    // but does not shift the date.
    const Case cases[] = {
        {"2027-03-02 09:05", 0, "きのうはぁ・・・         2027年 3月 2日  火曜日"},
        {"2027-03-03 09:05", 1, "きょうはぁ・・・         2027年 3月 3日  水曜日     9時05分"},
        {"2027-03-03 21:40", 1, "きょうはぁ・・・         2027年 3月 3日  水曜日    21時40分"},
        {"2027-03-04 09:05", 2, "あしたはぁ・・・         2027年 3月 4日  木曜日"},
        {"2027-03-05 09:05", 3, "あさってはぁ・・・       2027年 3月 5日  金曜日"},
        {"2027-03-06 09:05", 4, "しあさってはぁ・・・     2027年 3月 6日  土曜日"},
        {"2027-03-10 09:05", 8, "1週間後はぁ・・・        2027年 3月10日  水曜日"},
        {"2027-11-27 09:05", 270, "269日後はぁ・・・        2027年11月27日  土曜日"},
        {"2027-12-09 09:05", 271, "9カ月後はぁ・・・        2027年12月 9日  木曜日"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.heading);
        DayRun day("", c.day);
        list_day(day.run, c.day_number, true, true);
        // Comparing the whole output also catches stray trailing blanks and extra lines.
        EXPECT_EQ(day.output(), std::string(c.heading) + "\n" + separator + "\n");
    }
}

TEST(DayHeading, WeekdayColours) {
    struct Case { const char* day; const char* weekday; };
    const Case cases[] = {
        {"2027-03-07 12:00", "\x1b[31m日曜日\x1b[m"},
        {"2027-03-08 12:00", "月曜日\x1b[m"},
        {"2027-03-06 12:00", "\x1b[36m土曜日\x1b[m"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.weekday);
        DayRun day("", c.day);
        day.with_colors();
        // Day 2 has no clock, so the weekday and its reset end the heading and the tail can be
        // compared whole.
        list_day(day.run, 2, true, true);
        const std::string out = day.output();
        const std::string heading = out.substr(0, out.find('\n'));
        // The 4 is two bytes for 日 plus two blanks, which relies on narrow literals in a two-byte
        // encoding.
        EXPECT_EQ(heading.substr(heading.find("日  ") + 4), c.weekday);
        EXPECT_EQ(out.substr(heading.size() + 1), "\x1b[33m" + separator + "\x1b[m\n");
    }
}

TEST(DayHeading, HolidayAndNamedDayLines) {
    // A holiday colours the weekday, Saturday or not; a named day leaves the weekday's
    // own colour. The name line ends with the name, no reset after it. The fixed table
    // gives the Saturday holiday (21 March 2026).
    struct Case { const char* day; const char* weekday; const char* name_line; };
    const Case cases[] = {
        {"2027-11-23 12:00", "\x1b[31m火曜日\x1b[m", "        \x1b[31m勤労感謝の日"},
        {"2026-03-21 12:00", "\x1b[31m土曜日\x1b[m", "        \x1b[31m春分の日"},
        {"2026-03-14 12:00", "\x1b[36m土曜日\x1b[m", "        \x1b[mホワイトデー"},
        {"2027-02-14 12:00", "\x1b[31m日曜日\x1b[m", "        \x1b[mバレンタインデー"},
        {"2026-12-24 12:00", "木曜日\x1b[m", "        \x1b[mクリスマスイブ"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name_line);
        DayRun day("3/14,entry\r\n", c.day);
        day.run.options.table_calendar = true;
        day.with_colors();
        list_day(day.run, 2, false, false);
        const auto lines = day.output_lines();
        ASSERT_EQ(lines.size(), 3u);
        EXPECT_EQ(lines[0].substr(lines[0].find("日  ") + 4), c.weekday);
        EXPECT_EQ(lines[1], c.name_line);
    }
}

TEST(DayHeading, NameLineWithoutColours) {
    DayRun day("", "2027-11-23 12:00");
    list_day(day.run, 2, true, true);
    EXPECT_EQ(day.output_lines().at(1), "        勤労感謝の日");
}
