// The law's calendar, the default: every holiday of whole years worked out by hand
// from the law and its amendments, checked against every day of the year.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/viewer/day_fixture.h"
#include "viewer/holidays.h"
#include "schedule/holidays_law.h"

using namespace kalvio;
using kalvio::testing::DayRun;

namespace {

// The walk starts at noon, so a step of this many seconds lands well inside the previous date.
constexpr std::time_t one_day = 86400;

// month and mday count from 1, as the cursor's own month and mday do.
struct Holiday { int month, mday; const char* name; };
// The list must be complete, since a day found neither here nor in named_days is expected to be an
// ordinary one. Its order does not matter.
struct Year { int year; std::vector<Holiday> holidays; };

// The named days of the fixed table, which the law's calendar keeps on its other days.
const std::vector<Holiday> named_days = {
    {2, 14, "バレンタインデー"}, {3, 14, "ホワイトデー"}, {12, 24, "クリスマスイブ"},
    {12, 25, "クリスマス"},      {12, 31, "大晦日"},
};

// The years are picked for their special cases. In 2020, 3 May is a Sunday and the 4th and 5th are
// holidays already, so the substitute falls on the 6th. In 2019 the single holiday on 1 May turns
// 30 April and 2 May into days between holidays. In 2026 the 21st and 23rd of September enclose
// the 22nd in the same way.
const Year years[] = {
    {1973, {{1, 1, "元日"}, {1, 15, "成人の日"},
            {2, 11, "建国記念の日"},  // a Sunday, before substitute holidays existed
            {3, 21, "春分の日"}, {4, 29, "天皇誕生日"}, {4, 30, "振替休日"}, {5, 3, "憲法記念日"},
            {5, 5, "こどもの日"}, {9, 15, "敬老の日"}, {9, 23, "秋分の日"}, {9, 24, "振替休日"},
            {10, 10, "体育の日"}, {11, 3, "文化の日"}, {11, 23, "勤労感謝の日"}}},
    {1989, {{1, 1, "元日"}, {1, 2, "振替休日"}, {1, 15, "成人の日"}, {1, 16, "振替休日"},
            {2, 11, "建国記念の日"}, {2, 24, "大喪の礼"}, {3, 21, "春分の日"}, {4, 29, "みどりの日"},
            {5, 3, "憲法記念日"}, {5, 4, "国民の休日"}, {5, 5, "こどもの日"}, {9, 15, "敬老の日"},
            {9, 23, "秋分の日"}, {10, 10, "体育の日"}, {11, 3, "文化の日"}, {11, 23, "勤労感謝の日"},
            {12, 23, "天皇誕生日"}}},
    {1996, {{1, 1, "元日"}, {1, 15, "成人の日"}, {2, 11, "建国記念の日"}, {2, 12, "振替休日"},
            {3, 20, "春分の日"}, {4, 29, "みどりの日"}, {5, 3, "憲法記念日"},
            {5, 4, "国民の休日"},  // a Saturday
            {5, 5, "こどもの日"}, {5, 6, "振替休日"}, {7, 20, "海の日"}, {9, 15, "敬老の日"},
            {9, 16, "振替休日"}, {9, 23, "秋分の日"}, {10, 10, "体育の日"}, {11, 3, "文化の日"},
            {11, 4, "振替休日"}, {11, 23, "勤労感謝の日"}, {12, 23, "天皇誕生日"}}},
    {2000, {{1, 1, "元日"}, {1, 10, "成人の日"}, {2, 11, "建国記念の日"}, {3, 20, "春分の日"},
            {4, 29, "みどりの日"}, {5, 3, "憲法記念日"}, {5, 4, "国民の休日"}, {5, 5, "こどもの日"},
            {7, 20, "海の日"}, {9, 15, "敬老の日"}, {9, 23, "秋分の日"}, {10, 9, "体育の日"},
            {11, 3, "文化の日"}, {11, 23, "勤労感謝の日"}, {12, 23, "天皇誕生日"}}},
    {2007, {{1, 1, "元日"}, {1, 8, "成人の日"}, {2, 11, "建国記念の日"}, {2, 12, "振替休日"},
            {3, 21, "春分の日"}, {4, 29, "昭和の日"}, {4, 30, "振替休日"}, {5, 3, "憲法記念日"},
            {5, 4, "みどりの日"}, {5, 5, "こどもの日"}, {7, 16, "海の日"}, {9, 17, "敬老の日"},
            {9, 23, "秋分の日"}, {9, 24, "振替休日"}, {10, 8, "体育の日"}, {11, 3, "文化の日"},
            {11, 23, "勤労感謝の日"}, {12, 23, "天皇誕生日"}, {12, 24, "振替休日"}}},
    {2016, {{1, 1, "元日"}, {1, 11, "成人の日"}, {2, 11, "建国記念の日"}, {3, 20, "春分の日"},
            {3, 21, "振替休日"}, {4, 29, "昭和の日"}, {5, 3, "憲法記念日"}, {5, 4, "みどりの日"},
            {5, 5, "こどもの日"}, {7, 18, "海の日"}, {8, 11, "山の日"}, {9, 19, "敬老の日"},
            {9, 22, "秋分の日"}, {10, 10, "体育の日"}, {11, 3, "文化の日"}, {11, 23, "勤労感謝の日"},
            {12, 23, "天皇誕生日"}}},
    {2019, {{1, 1, "元日"}, {1, 14, "成人の日"}, {2, 11, "建国記念の日"}, {3, 21, "春分の日"},
            {4, 29, "昭和の日"}, {4, 30, "国民の休日"}, {5, 1, "休日（祝日扱い）"}, {5, 2, "国民の休日"},
            {5, 3, "憲法記念日"}, {5, 4, "みどりの日"}, {5, 5, "こどもの日"}, {5, 6, "振替休日"},
            {7, 15, "海の日"}, {8, 11, "山の日"}, {8, 12, "振替休日"}, {9, 16, "敬老の日"},
            {9, 23, "秋分の日"}, {10, 14, "体育の日"}, {10, 22, "休日（祝日扱い）"}, {11, 3, "文化の日"},
            {11, 4, "振替休日"}, {11, 23, "勤労感謝の日"}}},  // no 天皇誕生日 this year
    {2020, {{1, 1, "元日"}, {1, 13, "成人の日"}, {2, 11, "建国記念の日"}, {2, 23, "天皇誕生日"},
            {2, 24, "振替休日"}, {3, 20, "春分の日"}, {4, 29, "昭和の日"}, {5, 3, "憲法記念日"},
            {5, 4, "みどりの日"}, {5, 5, "こどもの日"}, {5, 6, "振替休日"}, {7, 23, "海の日"},
            {7, 24, "スポーツの日"}, {8, 10, "山の日"}, {9, 21, "敬老の日"}, {9, 22, "秋分の日"},
            {11, 3, "文化の日"}, {11, 23, "勤労感謝の日"}}},
    {2021, {{1, 1, "元日"}, {1, 11, "成人の日"}, {2, 11, "建国記念の日"}, {2, 23, "天皇誕生日"},
            {3, 20, "春分の日"}, {4, 29, "昭和の日"}, {5, 3, "憲法記念日"}, {5, 4, "みどりの日"},
            {5, 5, "こどもの日"}, {7, 22, "海の日"}, {7, 23, "スポーツの日"}, {8, 8, "山の日"},
            {8, 9, "振替休日"}, {9, 20, "敬老の日"}, {9, 23, "秋分の日"}, {11, 3, "文化の日"},
            {11, 23, "勤労感謝の日"}}},
    {2026, {{1, 1, "元日"}, {1, 12, "成人の日"}, {2, 11, "建国記念の日"}, {2, 23, "天皇誕生日"},
            {3, 20, "春分の日"}, {4, 29, "昭和の日"}, {5, 3, "憲法記念日"}, {5, 4, "みどりの日"},
            {5, 5, "こどもの日"}, {5, 6, "振替休日"}, {7, 20, "海の日"}, {8, 11, "山の日"},
            {9, 21, "敬老の日"}, {9, 22, "国民の休日"}, {9, 23, "秋分の日"}, {10, 12, "スポーツの日"},
            {11, 3, "文化の日"}, {11, 23, "勤労感謝の日"}}},
    {2030, {{1, 1, "元日"}, {1, 14, "成人の日"}, {2, 11, "建国記念の日"}, {2, 23, "天皇誕生日"},
            {3, 20, "春分の日"}, {4, 29, "昭和の日"}, {5, 3, "憲法記念日"}, {5, 4, "みどりの日"},
            {5, 5, "こどもの日"}, {5, 6, "振替休日"}, {7, 15, "海の日"}, {8, 11, "山の日"},
            {8, 12, "振替休日"}, {9, 16, "敬老の日"}, {9, 23, "秋分の日"}, {10, 14, "スポーツの日"},
            {11, 3, "文化の日"}, {11, 4, "振替休日"}, {11, 23, "勤労感謝の日"}}},
};

// Returns a pointer into the caller's list, or nullptr if the date is not in it. The list must
// outlive the result, so do not pass a temporary.
const Holiday* find(const std::vector<Holiday>& list, int month, int mday) {
    for (const Holiday& h : list)
        if (h.month == month && h.mday == mday) return &h;
    return nullptr;
}

}  // namespace

TEST(LawCalendar, WholeYears) {
    // Each year is walked backwards in one run: no day may depend on the days looked
    // up before it.
    for (const Year& y : years) {
        SCOPED_TRACE(y.year);
        DayRun day("", (std::to_string(y.year) + "-12-31 12:00").c_str());
        for (std::time_t t = day.run.cursor.now;; t -= one_day) {
            day.run.cursor.time = t;
            find_holiday(day.run);
            const DayCursor& c = day.run.cursor;
            if (c.tm.tm_year + 1900 != y.year) break;
            SCOPED_TRACE(std::to_string(c.month) + "/" + std::to_string(c.mday));
            if (const Holiday* h = find(y.holidays, c.month, c.mday)) {
                EXPECT_EQ(c.day_kind, 2);
                EXPECT_EQ(day.run.scratch_buf, h->name);
            } else if (const Holiday* n = find(named_days, c.month, c.mday)) {
                EXPECT_EQ(c.day_kind, 1);
                EXPECT_EQ(day.run.scratch_buf, n->name);
            } else {
                EXPECT_EQ(c.day_kind, 0);
            }
        }
    }
}

TEST(LawCalendar, ChangesOfTheLaw) {
    // Dates at the edges of the law's amendments; nullptr: no holiday.
    struct Case { int year, month, mday; const char* name; };
    const Case cases[] = {
        {1947, 1, 1, nullptr},              // before the law came into force
        {1948, 1, 1, nullptr},
        {1948, 3, 21, nullptr},             // the equinox, still before it
        {1948, 5, 3, nullptr},
        {1948, 9, 23, "秋分の日"},          // its first autumn equinox
        {1949, 1, 2, nullptr},              // after a Sunday 元日, long before substitutes
        {1959, 4, 10, "結婚の儀"},
        {1965, 9, 15, nullptr},
        {1966, 9, 15, "敬老の日"},
        {1966, 10, 10, "体育の日"},
        {1966, 2, 11, nullptr},
        {1967, 2, 11, "建国記念の日"},
        {1976, 3, 20, "春分の日"},          // the oldest formula steps on leap years
        {1976, 9, 23, "秋分の日"},
        {1979, 9, 24, "秋分の日"},
        {1985, 5, 4, nullptr},              // before the days between holidays
        {1986, 5, 4, nullptr},              // a Sunday
        {1987, 5, 4, "振替休日"},           // after Sunday 3 May
        {1988, 5, 4, "国民の休日"},
        {1988, 12, 23, nullptr},
        {1990, 11, 12, "即位礼正殿の儀"},
        {1993, 6, 9, "結婚の儀"},
        {1997, 5, 4, nullptr},              // Sunday between two holidays, until 2006
        {1998, 5, 4, "振替休日"},           // after Sunday 3 May: a substitute, not in-between
        {1999, 1, 15, "成人の日"},
        {2002, 7, 20, "海の日"},
        {2003, 7, 21, "海の日"},
        {2006, 5, 4, "国民の休日"},
        {2008, 5, 6, "振替休日"},           // Sunday 4 May: the substitute waits for 5 May
        {2009, 5, 6, "振替休日"},           // Sunday 3 May
        {2009, 9, 22, "国民の休日"},
        {2015, 9, 22, "国民の休日"},
        {2018, 12, 23, "天皇誕生日"},
        {2018, 12, 24, "振替休日"},
        {2019, 2, 23, nullptr},
        {2019, 12, 23, nullptr},
        {2020, 7, 20, nullptr},             // 海の日 moved that year
        {2020, 8, 11, nullptr},
        {2020, 10, 12, nullptr},
        {2021, 7, 19, nullptr},
        {2021, 8, 11, nullptr},
        {2021, 10, 11, nullptr},
        {2022, 7, 18, "海の日"},
        {2022, 10, 10, "スポーツの日"},
        {2150, 3, 21, "春分の日"},
        {2151, 3, 21, "春分の日"},          // the formula runs on past 2150
        {2199, 3, 20, "春分の日"},
        {2200, 3, 20, nullptr},             // 2200 has no 29 February: a day later
        {2200, 3, 21, "春分の日"},
        {2200, 9, 23, "秋分の日"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.year) + "-" + std::to_string(c.month) + "-" + std::to_string(c.mday));
        const char* got = law_holiday_name(c.year, c.month, c.mday);
        EXPECT_EQ(got ? std::string(got) : "(none)", c.name ? std::string(c.name) : "(none)");
    }
}

TEST(LawCalendar, NamedDaysOnlyWhereTheLawHasNoHoliday) {
    struct Case { const char* day; int kind; const char* name; };
    const Case cases[] = {
        {"2007-12-24 12:00", 2, "振替休日"},        // after Sunday 23 December
        {"2026-12-24 12:00", 1, "クリスマスイブ"},
        {"2026-12-23 12:00", 0, ""},
        {"1990-12-24 12:00", 2, "振替休日"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.day);
        DayRun day("", c.day);
        day.run.substitute_pending = true;  // the fixed table's memory plays no part
        day.run.cursor.time = day.run.cursor.now;
        find_holiday(day.run);
        EXPECT_EQ(day.run.cursor.day_kind, c.kind);
        if (c.kind != 0) {
            EXPECT_EQ(day.run.scratch_buf, c.name);
        }
    }
}
