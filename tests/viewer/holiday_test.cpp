// The fixed holiday table (KVCALENDAR=table): kinds and names, the one-day substitute
// holiday and what the calendar remembers from one lookup to the next.
#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "tests/viewer/day_fixture.h"
#include "viewer/day_loop.h"
#include "viewer/holidays.h"

using namespace kalvio;
using kalvio::testing::DayRun;
using kalvio::testing::local_moment;

namespace {

constexpr std::time_t one_day = 86400;

// A run whose calendar is the fixed table.
struct TableRun : DayRun {
    explicit TableRun(const char* moment) : DayRun("", moment) { run.options.table_calendar = true; }
};

struct Day {
    int kind;
    std::string name;  // empty for an ordinary day
    bool operator==(const Day&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Day& d) { return os << d.kind << " " << d.name; }

Day look_up(ViewerRun& run, std::time_t time) {
    run.cursor.time = time;
    find_holiday(run);
    return {run.cursor.day_kind, run.cursor.day_kind ? run.scratch_buf : ""};
}

// Looks up `count` days in date order from `first` (noon) in one run.
std::vector<Day> walk(const char* first, int count) {
    TableRun day(first);
    std::vector<Day> days;
    for (int k = 0; k < count; ++k) days.push_back(look_up(day.run, day.run.cursor.now + k * one_day));
    return days;
}

}  // namespace

TEST(FixedCalendar, SubstituteHolidays) {
    struct Case { const char* first; std::vector<Day> days; };
    const Case cases[] = {
        // Sunday 15 January 1995.
        {"1995-01-14 12:00", {{0, ""}, {2, "成人の日"}, {2, "振替休日"}, {0, ""}}},
        // Sunday 5 May 1996.
        {"1996-05-02 12:00",
         {{0, ""}, {2, "憲法記念日"}, {2, "国民の休日"}, {2, "こどもの日"}, {2, "振替休日"}, {0, ""}}},
        // Sunday 4 May 1997: the next day is a holiday of its own, nothing is carried on.
        {"1997-05-02 12:00", {{0, ""}, {2, "憲法記念日"}, {2, "国民の休日"}, {2, "こどもの日"}, {0, ""}}},
        // Sunday 3 May 1998: the days after keep their own names.
        {"1998-05-02 12:00", {{0, ""}, {2, "憲法記念日"}, {2, "国民の休日"}, {2, "こどもの日"}, {0, ""}}},
        // Sunday 23 December 1990: the substitute replaces a named day.
        {"1990-12-22 12:00", {{0, ""}, {2, "天皇誕生日"}, {2, "振替休日"}, {1, "クリスマス"}, {0, ""}}},
        // Sunday 1 January 1995, reached across the turn of the year.
        {"1994-12-30 12:00", {{0, ""}, {1, "大晦日"}, {2, "元旦"}, {2, "振替休日"}, {0, ""}}},
        // Named days on a Sunday set no substitute (14 February 2010, 24 December 2006).
        {"2010-02-13 12:00", {{0, ""}, {1, "バレンタインデー"}, {0, ""}}},
        {"2006-12-23 12:00", {{2, "天皇誕生日"}, {1, "クリスマスイブ"}, {1, "クリスマス"}, {0, ""}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.first);
        EXPECT_EQ(walk(c.first, static_cast<int>(c.days.size())), c.days);
    }
}

TEST(FixedCalendar, WholeYearInOrder) {
    // 2006: 1 and 15 January fall on Sundays; the named days on 24 and 31 December too.
    struct Named { int month, mday; Day day; };
    const Named expected[] = {
        {1, 1, {2, "元旦"}},           {1, 2, {2, "振替休日"}},         {1, 15, {2, "成人の日"}},
        {1, 16, {2, "振替休日"}},      {2, 11, {2, "建国記念日"}},      {2, 14, {1, "バレンタインデー"}},
        {3, 14, {1, "ホワイトデー"}},  {3, 21, {2, "春分の日"}},        {4, 29, {2, "みどりの日"}},
        {5, 3, {2, "憲法記念日"}},     {5, 4, {2, "国民の休日"}},       {5, 5, {2, "こどもの日"}},
        {7, 20, {2, "海の日"}},        {9, 15, {2, "敬老の日"}},        {9, 23, {2, "秋分の日"}},
        {10, 10, {2, "体育の日"}},     {11, 3, {2, "文化の日"}},        {11, 23, {2, "勤労感謝の日"}},
        {12, 23, {2, "天皇誕生日"}},   {12, 24, {1, "クリスマスイブ"}}, {12, 25, {1, "クリスマス"}},
        {12, 31, {1, "大晦日"}},
    };
    TableRun day("2006-01-01 12:00");
    for (int k = 0; k < 365; ++k) {
        const Day got = look_up(day.run, day.run.cursor.now + k * one_day);
        const DayCursor& c = day.run.cursor;
        Day want{0, ""};
        for (const auto& e : expected)
            if (e.month == c.month && e.mday == c.mday) want = e.day;
        EXPECT_EQ(got, want) << c.month << "/" << c.mday;
    }
}

TEST(FixedCalendar, SameDatesEveryYear) {
    // Looked up alone, a date gives the same in every year, whatever its weekday.
    for (int year = 1990; year <= 2040; ++year) {
        for (const char* date : {"-01-15", "-02-14", "-05-04", "-09-23", "-12-23", "-12-31", "-06-01"}) {
            const std::string moment = std::to_string(year) + date + " 12:00";
            SCOPED_TRACE(moment);
            TableRun day(moment.c_str());
            TableRun base(("1995" + std::string(date) + " 12:00").c_str());
            EXPECT_EQ(look_up(day.run, day.run.cursor.now), look_up(base.run, base.run.cursor.now));
        }
    }
}

TEST(FixedCalendar, OrdinaryDayLeavesTheNameBuffer) {
    TableRun day("1995-01-17 12:00");
    day.run.scratch_buf = "\x1b[37m";
    look_up(day.run, day.run.cursor.now);
    EXPECT_EQ(day.run.cursor.day_kind, 0);
    EXPECT_EQ(day.run.scratch_buf, "\x1b[37m");
}

TEST(FixedCalendar, SecondLookupOfTheDayFindsNoSubstitute) {
    TableRun day("1995-01-15 12:00");
    const std::time_t sunday = day.run.cursor.now;
    EXPECT_EQ(look_up(day.run, sunday), (Day{2, "成人の日"}));
    EXPECT_EQ(look_up(day.run, sunday + one_day), (Day{2, "振替休日"}));
    EXPECT_EQ(look_up(day.run, sunday + one_day), (Day{0, ""}));
}

TEST(FixedCalendar, LookupRefreshesTheDayFields) {
    TableRun day("1998-05-03 12:00");
    look_up(day.run, day.run.cursor.now);
    const DayCursor& c = day.run.cursor;
    EXPECT_EQ(c.month, 5);
    EXPECT_EQ(c.mday, 3);
    EXPECT_EQ(c.wday, 0);
    EXPECT_EQ(c.tm.tm_year, 98);
    EXPECT_TRUE(day.run.substitute_pending);
}

TEST(FixedCalendar, DayLoopFindsTheSubstituteOnTheRightDay) {
    // Every day from the day before yesterday on passes the calendar once, in order,
    // hidden days included. Names show on their day's name line.
    struct Case { const char* now; std::vector<std::uint8_t> modes; int extra; const char* lines; };
    const Case cases[] = {
        // Sunday 15 January 1995 two days back: yesterday is the substitute, today is not.
        {"1995-01-17 08:00", {1, 3, 3}, 0, "振替休日"},
        {"1995-01-17 08:00", {0, 0, 0}, 0, ""},
        // Today Sunday 15 January 1995, tomorrow hidden but listed among the extra days.
        {"1995-01-15 08:00", {1, 3, 0}, 1, "成人の日|振替休日"},
        // Yesterday hidden: today still follows from the Sunday holiday before it.
        {"1995-01-16 08:00", {0, 3, 0}, 0, "振替休日"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.now);
        TableRun day(c.now);
        for (int i = 0; i < 3; ++i) day.run.options.show_modes[i] = c.modes[i];
        day.run.options.extra_days = static_cast<std::int16_t>(c.extra);
        run_day_loop(day.run);
        std::string names;
        for (const std::string& line : day.output_lines()) {
            if (line.rfind("        ", 0) != 0) continue;
            if (!names.empty()) names += "|";
            names += line.substr(8);
        }
        EXPECT_EQ(names, c.lines);
    }
}
