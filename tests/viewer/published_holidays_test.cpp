// Whole years listed by the built kalvio, day by day: the holidays as published for
// each year, by default and with -e; the fixed table with KVCALENDAR=table.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "util/run_program.h"
#include "util/text.h"

using namespace kalvio::testing;

namespace {

constexpr int listed_years[] = {2019, 2020, 2021, 2026, 2027};

struct Name {
    bool holiday;  // else a named day
    std::string text;
    bool operator==(const Name&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Name& n) {
    return os << (n.holiday ? "holiday " : "named day ") << n.text;
}

using Names = std::map<std::string, Name>;  // by "YYYY-MM-DD"; other days have none

std::string date_key(int year, int month, int mday) {
    char key[16];
    std::snprintf(key, sizeof key, "%04d-%02d-%02d", year, month, mday);
    return key;
}

bool is_leap(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

struct Date {
    int month, mday;
    bool sunday;
};

// Every date of `year` in order, with whether it is a Sunday.
std::vector<Date> dates_of(int year) {
    const int lengths[] = {31, is_leap(year) ? 29 : 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // Sakamoto's weekday of 1 January, 0 = Sunday.
    const int y = year - 1;
    int wday = (y + y / 4 - y / 100 + y / 400 + 1) % 7;
    std::vector<Date> dates;
    for (int month = 1; month <= 12; ++month) {
        for (int mday = 1; mday <= lengths[month - 1]; ++mday, wday = (wday + 1) % 7) dates.push_back({month, mday, wday == 0});
    }
    return dates;
}

// The fixture's holidays of `year`.
Names published(int year) {
    std::ifstream in(std::string(KALVIO_SOURCE) + "/tests/viewer/fixtures/published_holidays.txt");
    if (!in) ADD_FAILURE() << "the fixture of published holidays can't be read";
    Names names;
    for (std::string line; std::getline(in, line);) {
        if (line.empty() || line[0] == '#' || std::stoi(line.substr(0, 4)) != year) continue;
        names[line.substr(0, 10)] = {true, to_cp932(line.substr(11))};
    }
    return names;
}

// The named days stand on the days that are no holiday.
Names with_named_days(Names names, int year) {
    const std::pair<const char*, const char*> named[] = {
        {"-02-14", "バレンタインデー"}, {"-03-14", "ホワイトデー"}, {"-12-24", "クリスマスイブ"},
        {"-12-25", "クリスマス"},       {"-12-31", "大晦日"},
    };
    for (const auto& [date, text] : named) names.insert({std::to_string(year) + date, {false, text}});
    return names;
}

// The fixed table worked out for `year`: the same dates every year, and the day right
// after a Sunday holiday its substitute unless it is a holiday itself.
Names fixed_table(int year) {
    const std::pair<const char*, const char*> holidays[] = {
        {"-01-01", "元旦"},       {"-01-15", "成人の日"},   {"-02-11", "建国記念日"}, {"-03-21", "春分の日"},
        {"-04-29", "みどりの日"}, {"-05-03", "憲法記念日"}, {"-05-04", "国民の休日"}, {"-05-05", "こどもの日"},
        {"-07-20", "海の日"},     {"-09-15", "敬老の日"},   {"-09-23", "秋分の日"},   {"-10-10", "体育の日"},
        {"-11-03", "文化の日"},   {"-11-23", "勤労感謝の日"}, {"-12-23", "天皇誕生日"},
    };
    Names table;
    for (const auto& [date, text] : holidays) table[std::to_string(year) + date] = {true, text};
    table = with_named_days(table, year);
    bool after_sunday_holiday = false;
    for (const Date& d : dates_of(year)) {
        const std::string key = date_key(year, d.month, d.mday);
        const auto found = table.find(key);
        const bool holiday = found != table.end() && found->second.holiday;
        if (after_sunday_holiday && !holiday) table[key] = {true, "振替休日"};
        after_sunday_holiday = holiday && d.sunday;
    }
    return table;
}

// "YYYY-MM-DD" of a day heading: the numbers before 年, 月 and 日 (blanks pad them).
std::string heading_date(std::string_view line) {
    int parts[3] = {};
    std::size_t pos = line.find("・・・");
    for (int i = 0; i < 3; ++i) {
        const std::string_view unit = i == 0 ? "年" : i == 1 ? "月" : "日";
        const std::size_t end = line.find(unit, pos);
        if (end == std::string_view::npos) return std::string(line);
        std::size_t start = end;
        while (start > 0 && line[start - 1] >= '0' && line[start - 1] <= '9') --start;
        parts[i] = std::stoi(std::string(line.substr(start, end - start)));
        pos = end + unit.size();
    }
    return date_key(parts[0], parts[1], parts[2]);
}

struct Listing {
    std::vector<std::string> days;  // every day listed, in order
    Names names;
};

// Every day of `year`, listed from 1 January with the extra days; the name lines are
// told apart by their colour.
Listing list_year(int year, const std::vector<std::string>& env, const std::vector<std::string>& options) {
    const bool leap = is_leap(year);
    ScratchDir dir;
    dir.write("KALVIO.DAT", "");
    RunRequest request;
    request.program = kalvio_binary();
    request.args = {"-t000", "-a" + std::to_string(leap ? 365 : 364)};
    request.args.insert(request.args.end(), options.begin(), options.end());
    request.args.push_back("KALVIO.DAT");
    request.cwd = dir.path();
    request.env = {"LC_ALL=C", "TZ=JST-9", "CLICOLOR_FORCE=1"};
    request.env.insert(request.env.end(), env.begin(), env.end());
    request.faketime = std::to_string(year) + "-01-01 12:00:00";
    const RunResult result = run_program(request);
    EXPECT_EQ(result.status, 0) << result.err;

    Listing listing;
    std::istringstream lines(result.out);
    for (std::string line; std::getline(lines, line);) {
        if (line.find("はぁ・・・") != std::string::npos) {
            listing.days.push_back(heading_date(line));
        } else if (line.starts_with("        \x1b[31m")) {
            listing.names[listing.days.back()] = {true, line.substr(13)};
        } else if (line.starts_with("        \x1b[m")) {
            listing.names[listing.days.back()] = {false, line.substr(11)};
        }
    }
    return listing;
}

void expect_whole_year(const Listing& listing, int year) {
    std::vector<std::string> want;
    for (const Date& d : dates_of(year)) want.push_back(date_key(year, d.month, d.mday));
    EXPECT_EQ(listing.days, want);
}

}  // namespace

TEST(PublishedHolidays, EveryDayOfTheYearWithoutAnyVariable) {
    ASSERT_FALSE(faketime_library().empty()) << "libfaketime is missing";
    for (const int year : listed_years) {
        SCOPED_TRACE(year);
        const Names want = published(year);
        ASSERT_GE(want.size(), 16u) << "the fixture lacks the year";
        const Listing listing = list_year(year, {}, {});
        expect_whole_year(listing, year);
        EXPECT_EQ(listing.names, with_named_days(want, year));
    }
}

TEST(PublishedHolidays, MinusEGivesTheLawWhateverTheVariable) {
    ASSERT_FALSE(faketime_library().empty()) << "libfaketime is missing";
    for (const int year : listed_years) {
        SCOPED_TRACE(year);
        const Listing listing = list_year(year, {"KVCALENDAR=table"}, {"-e"});
        expect_whole_year(listing, year);
        EXPECT_EQ(listing.names, with_named_days(published(year), year));
    }
}

TEST(PublishedHolidays, TheSameDaysUnderTheFixedTable) {
    ASSERT_FALSE(faketime_library().empty()) << "libfaketime is missing";
    for (const int year : listed_years) {
        SCOPED_TRACE(year);
        const Listing listing = list_year(year, {"KVCALENDAR=table"}, {});
        expect_whole_year(listing, year);
        EXPECT_EQ(listing.names, fixed_table(year));
    }
}
