// The day loop: which days are listed, in which mode, and that each is read from the
// data file's first line.
#include <gtest/gtest.h>

#include <string>

#include "tests/viewer/day_fixture.h"
#include "viewer/day_loop.h"

using namespace kalvio;
using kalvio::testing::DayRun;
using kalvio::testing::entry_text;
using kalvio::testing::local_moment;

namespace {

// One weekly entry per weekday, Saturday first, so a later day's line comes earlier
// in the file than an earlier day's.
const std::string every_weekday =
    "*土/,土\r\n*金/,金\r\n*木/,木\r\n*水/,水\r\n*火/,火\r\n*月/,月\r\n*日/,日\r\n";

// The listing in short: each day as its countdown word and the entries under it.
std::string summary(DayRun& day) {
    std::string s;
    for (const auto& line : day.output_lines()) {
        const std::size_t sigh = line.find("はぁ・・・");
        if (sigh != std::string::npos) {
            s += (s.empty() ? "" : " ") + line.substr(0, sigh);
        } else if (line.starts_with("        ")) {
            s += ":" + entry_text(line);
        }
    }
    return s;
}

}  // namespace

TEST(DayLoop, ChoiceOfDays) {
    // 2027-03-03 is a Wednesday.
    struct Case { const char* options; std::uint8_t modes[3]; int extra_days; const char* days; };
    const Case cases[] = {
        {"defaults", {1, 3, 3}, 0, "きのう:火 きょう:水 あした:木"},
        {"-t000", {0, 0, 0}, 0, "きょう"},
        {"-t000 -a2", {0, 0, 0}, 2, "きょう あした:木 あさって:金"},
        {"-a1", {1, 3, 3}, 1, "きのう:火 きょう:水 あした:木"},
        {"-a3", {1, 3, 3}, 3, "きのう:火 きょう:水 あした:木 あさって:金 しあさって:土"},
        {"-t130", {1, 3, 0}, 0, "きのう:火 きょう:水"},
        {"-t130 -a1", {1, 3, 0}, 1, "きのう:火 きょう:水 あした:木"},
        {"-a0", {1, 3, 3}, 0, "きのう:火 きょう:水 あした:木"},
        {"-a-2", {1, 3, 3}, -2, "きのう:火 きょう:水 あした:木"},
        {"-t1", {1, 3, 3}, 0, "きのう:火 きょう:水 あした:木"},
        {"-t7", {3, 3, 3}, 0, "きのう:火 きょう:水 あした:木"},
        {"-t222", {2, 2, 2}, 0, "きのう きょう あした"},
        {"-t020", {0, 2, 0}, 0, "きょう"},
        {"-t202 -a2", {2, 0, 2}, 2, "きのう あした あさって:金"},
        {"-t003 -a9", {0, 0, 3}, 9,
         "あした:木 あさって:金 しあさって:土 4日後:日 5日後:月 6日後:火 1週間後:水 8日後:木 9日後:金"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.options);
        DayRun day(every_weekday, "2027-03-03 21:00");
        std::copy(std::begin(c.modes), std::end(c.modes), day.run.options.show_modes);
        day.run.options.extra_days = static_cast<std::int16_t>(c.extra_days);
        run_day_loop(day.run);
        EXPECT_EQ(summary(day), c.days);
    }
}

TEST(DayLoop, EveryListedDayEndsWithTheSeparator) {
    DayRun day(every_weekday, "2027-03-03 21:00");
    day.run.options.extra_days = 3;
    run_day_loop(day.run);
    int headings = 0, separators = 0;
    std::string last;
    for (const auto& line : day.output_lines()) {
        if (line.find("はぁ・・・") != std::string::npos) {
            ++headings;
            EXPECT_TRUE(last.empty() || last == std::string(79, '='));
        }
        if (line == std::string(79, '=')) ++separators;
        last = line;
    }
    EXPECT_EQ(headings, 5);
    EXPECT_EQ(separators, 5);
    EXPECT_EQ(last, std::string(79, '='));
}

TEST(DayLoop, DaysAreCalendarDaysAtTheTimeOfDay) {
    // Across a change of the clock each day keeps the wall-clock time of the run.
    struct Case { const char* now; const char* zone; int days; const char* expected; };
    const Case cases[] = {
        {"2027-03-03 21:00", "JST-9", -2, "2027-03-01 21:00"},
        {"2027-03-03 21:00", "JST-9", 29, "2027-04-01 21:00"},
        {"2027-12-31 23:59", "JST-9", 1, "2028-01-01 23:59"},
        {"2026-03-09 12:00", "EST5EDT,M3.2.0,M11.1.0", -2, "2026-03-07 12:00"},
        {"2026-03-07 00:30", "EST5EDT,M3.2.0,M11.1.0", 2, "2026-03-09 00:30"},
        {"2026-11-02 01:30", "EST5EDT,M3.2.0,M11.1.0", -1, "2026-11-01 01:30"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.now) + " " + c.zone);
        const std::time_t now = local_moment(c.now, c.zone);
        const std::time_t day = day_from_today(now, c.days);
        std::tm tm{};
        localtime_r(&day, &tm);
        char text[32];
        std::strftime(text, sizeof text, "%Y-%m-%d %H:%M", &tm);
        EXPECT_STREQ(text, c.expected);
    }
}

TEST(DayLoop, HeadingsFollowTheCalendarAcrossAClockChange) {
    // The clocks go forward on 2026-03-08: 24 hours after Saturday 23:30 would already
    // be Monday 00:30, and Sunday would be skipped.
    DayRun day("", "2026-03-07 23:30", "EST5EDT,M3.2.0,M11.1.0");
    day.run.options.extra_days = 3;
    run_day_loop(day.run);
    std::string dates;
    for (const auto& line : day.output_lines()) {
        const std::size_t year = line.find("2026年");
        if (year != std::string::npos) dates += line.substr(year + 6, 10) + "|";
    }
    EXPECT_EQ(dates, " 3月 6日  | 3月 7日  | 3月 8日  | 3月 9日  | 3月10日  |");
}
