// Dates of the proleptic Gregorian calendar as serial day numbers (days since
// 1970-01-01), so that a neighbouring day is one step away in any month or year:
// exact for every year, with no time zone and no library in between.
#pragma once

#include <cstdint>

namespace kalvio {

using DayNumber = std::int64_t;

struct CivilDate {
    int year, month, day;  // month 1-12, day 1-31
};

DayNumber day_number(int year, int month, int day);
CivilDate civil_date(DayNumber days);

// 0 Sunday to 6 Saturday.
constexpr int weekday_of(DayNumber days) {
    const DayNumber w = (days + 4) % 7;  // 1970-01-01 was a Thursday
    return static_cast<int>(w < 0 ? w + 7 : w);
}

constexpr bool is_leap_year(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

constexpr int days_in_month(int year, int month) {
    constexpr int days[13] = {0, 31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && is_leap_year(year) ? 29 : days[month];
}

// The most days `month` has in any year: February has 29 in a leap year.
constexpr int longest_month(int month) { return month == 2 ? 29 : days_in_month(1, month); }

}  // namespace kalvio
