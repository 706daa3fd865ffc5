// The day loop: which days are listed, in which mode, and that each is read from the
// data file's first line.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "tests/viewer/day_fixture.h"
#include "util/clock.h"
#include "util/text.h"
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
        const std::time_t day = day_from_today(now, c.days).value();
        std::tm tm{};
        localtime_r(&day, &tm);
        char text[32];
        std::strftime(text, sizeof text, "%Y-%m-%d %H:%M", &tm);
        EXPECT_STREQ(text, c.expected);
    }
}

TEST(DayLoop, DaysOnTheDaysTheClockChanges) {
    // The time of day of a repeated hour is taken at its first occurrence, one of a
    // skipped hour with the offset from before the gap; a date the zone skipped has no
    // day. Moments in UTC, worked out by hand.
    using kalvio::testing::utc_time;
    struct Case { const char* zone; std::time_t now; int days; std::optional<std::time_t> expected; };
    const char* const eastern = "EST5EDT,M3.2.0,M11.1.0";
    const Case cases[] = {
        {eastern, utc_time(2024, 3, 9, 7, 30, 0), 1, utc_time(2024, 3, 10, 7, 30, 0)},    // 02:30 EST: 03:30 EDT
        {eastern, utc_time(2024, 3, 11, 6, 30, 0), -1, utc_time(2024, 3, 10, 7, 30, 0)},  // 02:30 EDT: 03:30 EDT
        {eastern, utc_time(2024, 11, 2, 5, 30, 0), 1, utc_time(2024, 11, 3, 5, 30, 0)},   // 01:30 EDT: 01:30 EDT
        {eastern, utc_time(2024, 11, 4, 6, 30, 0), -1, utc_time(2024, 11, 3, 5, 30, 0)},  // 01:30 EST: 01:30 EDT
        {eastern, utc_time(2024, 11, 3, 6, 30, 0), 1, utc_time(2024, 11, 4, 6, 30, 0)},   // the second 01:30
        {"Pacific/Apia", utc_time(2011, 12, 29, 22, 0, 0), 1, std::nullopt},  // 29 Dec 12:00 -10
        {"Pacific/Apia", utc_time(2011, 12, 29, 22, 0, 0), 2, utc_time(2011, 12, 30, 22, 0, 0)},  // 31 Dec 12:00 +14
        {"Pacific/Apia", utc_time(2011, 12, 30, 22, 0, 0), -1, std::nullopt},
        {"Pacific/Apia", utc_time(2011, 12, 30, 22, 0, 0), -2, utc_time(2011, 12, 29, 22, 0, 0)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.zone << " " << c.now << " " << c.days);
        setenv("TZ", c.zone, 1);
        tzset();
        EXPECT_EQ(day_from_today(c.now, c.days), c.expected);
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

TEST(DayLoop, AListingInARepeatedHourIsTheSameEveryTime) {
    // 01:55 EDT on 3 November 2024, five minutes before the clocks go back an hour: each
    // programme time is its first occurrence, whatever an earlier conversion of a
    // summer or a winter time has left behind in the C library.
    const std::string sunday = "日,1:10-1:20,first,\r\n日,1:59-2:30,soon,\r\n日,2:30-2:45,later,\r\n";
    std::string listings[2];
    for (int i = 0; i < 2; ++i) {
        DayRun day(sunday, i == 0 ? "2024-07-01 12:00" : "2024-01-01 12:00", "EST5EDT,M3.2.0,M11.1.0");
        day.run.cursor.now = day.run.cursor.time = kalvio::testing::utc_time(2024, 11, 3, 5, 55, 0);
        day.run.options.show_modes[0] = day.run.options.show_modes[2] = 0;
        day.run.options.show_modes[1] = 2;
        day.run.options.hide_past_programs = false;
        run_day_loop(day.run);
        listings[i] = day.output();
    }
    EXPECT_EQ(listings[0], listings[1]);
    const std::string pad = std::string(44, ' ') + std::string(12, ' ');
    EXPECT_NE(listings[0].find(" 1:10～ first" + pad + " おわり☆ \n"), std::string::npos) << listings[0];
    EXPECT_NE(listings[0].find(" 1:59～ soon " + pad + "もうすぐ!!\n"), std::string::npos) << listings[0];
    EXPECT_NE(listings[0].find(" 2:30～ later" + pad + std::string(10, ' ') + "\n"), std::string::npos) << listings[0];
}
