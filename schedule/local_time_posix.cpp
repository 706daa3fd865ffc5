#include "schedule/local_time_posix.h"

#include <algorithm>
#include <optional>

namespace kalvio {

namespace {

constexpr long long day_seconds = 86400;
// Farther than any UTC offset from UTC: a day either side of a wall-clock time holds
// every moment that could show it.
constexpr long long offset_reach = 26 * 3600;

constexpr long long floor_div(long long a, long long b) { return a / b - (a % b != 0 && (a < 0) != (b < 0)); }

// Days from 1 January 1970 to a date of the proleptic Gregorian calendar, month 1-12.
constexpr long long days_from_civil(long long year, long long month, long long mday) {
    year -= month <= 2;
    const long long era = floor_div(year, 400);
    const long long year_of_era = year - era * 400;
    const long long day_of_year = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + mday - 1;
    return era * 146097 + year_of_era * 365 + year_of_era / 4 - year_of_era / 100 + day_of_year - 719468;
}
static_assert(days_from_civil(1970, 1, 1) == 0 && days_from_civil(2000, 3, 1) == 11017);

// `wall` counted in seconds on a calendar without clock changes, its fields carried
// over as mktime carries them.
long long wall_seconds(const std::tm& wall) {
    const long long months = wall.tm_mon;
    const long long year = wall.tm_year + 1900LL + floor_div(months, 12);
    const long long month = months - floor_div(months, 12) * 12 + 1;
    const long long days = days_from_civil(year, month, 1) + wall.tm_mday - 1;
    return days * day_seconds + wall.tm_hour * 3600LL + wall.tm_min * 60LL + wall.tm_sec;
}

bool local_at(long long moment, std::tm& tm) {
    const auto t = static_cast<std::time_t>(moment);
    return static_cast<long long>(t) == moment && localtime_r(&t, &tm);
}

bool offset_at(long long moment, long long& offset) {
    std::tm tm{};
    if (!local_at(moment, tm)) return false;
    offset = tm.tm_gmtoff;
    return true;
}

struct Settled {
    long long moment;
    bool occurs;  // false: the time lies in a gap and was read with the offset before it
};

// Assumes at most one change of offset within offset_reach either side, as every zone
// has. So the offset is the same at both ends of that stretch only when no change falls
// within it, and stretches that overlap with the same offset make one (SteadyOffset).
std::optional<Settled> settle(long long wall, SteadyOffset* steady = nullptr) {
    const long long first = wall - offset_reach, last = wall + offset_reach;
    if (steady && first >= steady->from && last <= steady->to) return Settled{wall - steady->offset, true};
    if (steady && steady->from <= steady->to) {
        // A stretch that this one runs past by at most a reach grows by a whole reach on
        // that side with one look-up: the times of a listed day, later and later, then
        // need a look-up or two a day rather than two each.
        std::optional<long long> edge;
        if (first >= steady->from && last <= steady->to + offset_reach) {
            edge = steady->to + offset_reach;
        } else if (last <= steady->to && first >= steady->from - offset_reach) {
            edge = steady->from - offset_reach;
        }
        long long found = 0;
        if (edge && offset_at(*edge, found) && found == steady->offset) {
            steady->from = std::min(steady->from, *edge);
            steady->to = std::max(steady->to, *edge);
            return Settled{wall - found, true};
        }
    }
    long long before = 0, after = 0;
    if (!offset_at(first, before) || !offset_at(last, after)) return std::nullopt;
    if (before == after) {  // no change near
        if (steady) {
            if (steady->to < steady->from || before != steady->offset || first > steady->to || last < steady->from) {
                *steady = {first, last, before};
            } else {
                steady->from = std::min(steady->from, first);
                steady->to = std::max(steady->to, last);
            }
        }
        return Settled{wall - before, true};
    }
    // The offset before the change is tried first: a repeated time then gets its first
    // occurrence, and a skipped one, which matches neither, is read with it.
    for (const long long offset : {before, after}) {
        long long found = 0;
        if (!offset_at(wall - offset, found)) return std::nullopt;
        if (found == offset) return Settled{wall - offset, true};
    }
    return Settled{wall - before, false};
}

// The day number of the local date at `moment`, as days_from_civil counts.
std::optional<long long> local_day(long long moment) {
    std::tm tm{};
    if (!local_at(moment, tm)) return std::nullopt;
    return days_from_civil(tm.tm_year + 1900LL, tm.tm_mon + 1LL, tm.tm_mday);
}

}  // namespace

std::optional<std::time_t> wall_clock_moment(const std::tm& wall, SteadyOffset* steady) {
    const auto settled = settle(wall_seconds(wall), steady);
    if (!settled) return std::nullopt;
    return static_cast<std::time_t>(settled->moment);
}

std::optional<std::time_t> moment_on_date(const std::tm& wall) {
    const long long seconds = wall_seconds(wall);
    const long long day = floor_div(seconds, day_seconds);
    const auto settled = settle(seconds);
    if (!settled) return std::nullopt;
    if (local_day(settled->moment) == day) return static_cast<std::time_t>(settled->moment);
    // The time of day isn't on the date; the date's first or last second may be.
    for (const long long edge : {day * day_seconds, day * day_seconds + day_seconds - 1}) {
        const auto at_edge = settle(edge);
        if (!at_edge) return std::nullopt;
        if (at_edge->occurs) return static_cast<std::time_t>(at_edge->moment);
    }
    return std::nullopt;
}

std::optional<std::time_t> day_from_today(std::time_t now, int days) {
    if (days == 0) return now;  // today keeps the very moment, even in a repeated hour
    std::tm tm{};
    if (!localtime_r(&now, &tm)) return std::nullopt;
    tm.tm_mday += days;
    return moment_on_date(tm);
}

}  // namespace kalvio
