// The holidays of the law on national holidays, from its coming into force on
// 20 July 1948 with every amendment since, and the one-off holidays set by their own
// laws. Dates are handled as serial day numbers (days since 1970-01-01) so that a
// neighbouring day is one step away in any month or year.
#include "schedule/holidays_law.h"

#include <cstdint>

#include "common/civil_date.h"

namespace kalvio {
namespace {

using Stamp = std::int64_t;  // a date as yyyymmdd, for the spans of the law's rules

// yyyymmdd of a date.
Stamp stamp_of(const CivilDate& c) { return Stamp{c.year} * 10000 + c.month * 100 + c.day; }

enum class DayRule : std::uint8_t { fixed, nth_monday, vernal_equinox, autumnal_equinox };

struct LawHoliday {
    Stamp from, until;  // the span of dates in which the law keeps this holiday
    int month;
    DayRule rule;
    int day;  // the day of the month (fixed), or n for the n-th Monday
    const char* name;
};

constexpr Stamp in_force = 19480720;
constexpr Stamp onward = INT64_MAX;

// The 2020 and 2021 moves of 海の日, スポーツの日 and 山の日 are gaps in their spans here
// and one-off dates below.
constexpr LawHoliday law_holidays[] = {
    {in_force, onward,   1,  DayRule::fixed,            1,  "元日"},
    {in_force, 19991231, 1,  DayRule::fixed,            15, "成人の日"},
    {20000101, onward,   1,  DayRule::nth_monday,       2,  "成人の日"},
    {19670101, onward,   2,  DayRule::fixed,            11, "建国記念の日"},
    {20200101, onward,   2,  DayRule::fixed,            23, "天皇誕生日"},
    {in_force, onward,   3,  DayRule::vernal_equinox,   0,  "春分の日"},
    {in_force, 19881231, 4,  DayRule::fixed,            29, "天皇誕生日"},
    {19890101, 20061231, 4,  DayRule::fixed,            29, "みどりの日"},
    {20070101, onward,   4,  DayRule::fixed,            29, "昭和の日"},
    {in_force, onward,   5,  DayRule::fixed,            3,  "憲法記念日"},
    {20070101, onward,   5,  DayRule::fixed,            4,  "みどりの日"},
    {in_force, onward,   5,  DayRule::fixed,            5,  "こどもの日"},
    {19960101, 20021231, 7,  DayRule::fixed,            20, "海の日"},
    {20030101, 20191231, 7,  DayRule::nth_monday,       3,  "海の日"},
    {20220101, onward,   7,  DayRule::nth_monday,       3,  "海の日"},
    {20160101, 20191231, 8,  DayRule::fixed,            11, "山の日"},
    {20220101, onward,   8,  DayRule::fixed,            11, "山の日"},
    {19660101, 20021231, 9,  DayRule::fixed,            15, "敬老の日"},
    {20030101, onward,   9,  DayRule::nth_monday,       3,  "敬老の日"},
    {in_force, onward,   9,  DayRule::autumnal_equinox, 0,  "秋分の日"},
    {19660101, 19991231, 10, DayRule::fixed,            10, "体育の日"},
    {20000101, 20191231, 10, DayRule::nth_monday,       2,  "体育の日"},
    {20220101, onward,   10, DayRule::nth_monday,       2,  "スポーツの日"},
    {in_force, onward,   11, DayRule::fixed,            3,  "文化の日"},
    {in_force, onward,   11, DayRule::fixed,            23, "勤労感謝の日"},
    {19890101, 20181231, 12, DayRule::fixed,            23, "天皇誕生日"},
};

struct OneOffHoliday {
    Stamp date;
    const char* name;
};

// Imperial ceremonies, each made a holiday by a law of its own (named as the
// government's published list of holidays names them), and the holidays moved for
// the Tokyo games. All of them count as national holidays for the
// substitute and in-between rules (for the 2019 days the law says so; none of the
// older ceremonies has a holiday next to it, so it makes no difference there).
constexpr OneOffHoliday one_off_holidays[] = {
    {19590410, "結婚の儀"},
    {19890224, "大喪の礼"},
    {19901112, "即位礼正殿の儀"},
    {19930609, "結婚の儀"},
    {20190501, "休日（祝日扱い）"},
    {20191022, "休日（祝日扱い）"},
    {20200723, "海の日"},
    {20200724, "スポーツの日"},
    {20200810, "山の日"},
    {20210722, "海の日"},
    {20210723, "スポーツの日"},
    {20210808, "山の日"},
};

// The usual approximation of the equinox dates in Japan Standard Time, also for the
// years whose dates are not announced yet. The yearly drift is taken back one day
// every fourth year; in the oldest range the division truncates toward zero, which is
// what puts those steps on the leap years. The last range runs on for as far as a date
// reaches, the drift kept in step with the century years that have no 29 February.
struct EquinoxFormula {
    std::int64_t first_year, last_year;
    double vernal, autumnal;
    std::int64_t leap_base;
};

constexpr EquinoxFormula equinox_formulas[] = {
    {1900, 1979, 20.8357, 23.2588, 1983},
    {1980, 2099, 20.8431, 23.2488, 1980},
    {2100, INT64_MAX, 21.8510, 24.2488, 1980},
};

// Century years after `from` up to `year` that are no leap years (2200, 2300, 2500...).
std::int64_t skipped_leap_days(std::int64_t from, std::int64_t year) {
    return (year / 100 - from / 100) - (year / 400 - from / 400);
}

// The day of the equinox in its month, or 0 before the formulas' years.
int equinox_day(std::int64_t year, DayRule rule) {
    for (const EquinoxFormula& f : equinox_formulas) {
        if (year < f.first_year || year > f.last_year) continue;
        const double base = rule == DayRule::vernal_equinox ? f.vernal : f.autumnal;
        return static_cast<int>(base + 0.242194 * static_cast<double>(year - 1980) -
                                static_cast<double>((year - f.leap_base) / 4 - skipped_leap_days(f.first_year, year)));
    }
    return 0;
}

int rule_day(const LawHoliday& h, int year) {
    switch (h.rule) {
    case DayRule::fixed:
        return h.day;
    case DayRule::nth_monday: {
        const int first = weekday_of(day_number(year, h.month, 1));
        return 1 + (8 - first) % 7 + 7 * (h.day - 1);
    }
    case DayRule::vernal_equinox:
    case DayRule::autumnal_equinox:
        return equinox_day(year, h.rule);
    }
    return 0;
}

// A national holiday proper (a day the law names), not a substitute or in-between day.
const char* national_holiday(std::int64_t day) {
    const CivilDate c = civil_date(day);
    const Stamp stamp = stamp_of(c);
    for (const OneOffHoliday& h : one_off_holidays)
        if (h.date == stamp) return h.name;
    for (const LawHoliday& h : law_holidays)
        if (h.month == c.month && stamp >= h.from && stamp <= h.until && rule_day(h, c.year) == c.day)
            return h.name;
    return nullptr;
}

constexpr Stamp substitute_in_force = 19730412;
constexpr Stamp in_between_in_force = 19851227;
constexpr Stamp amendment_2007 = 20070101;

// Until 2006 only the day right after a Sunday holiday; from 2007 the first day after
// it that is no national holiday.
bool is_substitute(std::int64_t day, Stamp stamp) {
    if (stamp < substitute_in_force || national_holiday(day)) return false;
    if (stamp < amendment_2007) return national_holiday(day - 1) && weekday_of(day - 1) == 0;
    for (std::int64_t back = day - 1; national_holiday(back); --back)
        if (weekday_of(back) == 0) return true;
    return false;
}

// A day whose both neighbours are national holidays; until 2006 not on a Sunday.
bool is_in_between(std::int64_t day, Stamp stamp) {
    if (stamp < in_between_in_force || national_holiday(day)) return false;
    if (stamp < amendment_2007 && weekday_of(day) == 0) return false;
    return national_holiday(day - 1) && national_holiday(day + 1);
}

}  // namespace

const char* law_holiday_name(int year, int month, int mday) {
    const DayNumber day = day_number(year, month, mday);
    const Stamp stamp = stamp_of({year, month, mday});
    if (const char* name = national_holiday(day)) return name;
    // The substitute comes first: until 2006 the law excluded it from the in-between days.
    if (is_substitute(day, stamp)) return "振替休日";
    if (is_in_between(day, stamp)) return "国民の休日";
    return nullptr;
}

}  // namespace kalvio
