#include "viewer/local_time_posix.h"

#include <cerrno>

namespace kalvio {

namespace {

// Farther than any UTC offset from UTC: a day either side of a wall-clock time holds
// every moment that could show it.
constexpr std::time_t offset_reach = 26 * 3600;

bool offset_at(std::time_t moment, long& offset) {
    std::tm tm{};
    if (!localtime_r(&moment, &tm)) return false;
    offset = tm.tm_gmtoff;
    return true;
}

// `wall` counted in seconds on a calendar without clock changes, its fields carried
// over; `wall` itself takes the carried fields.
std::optional<std::time_t> wall_seconds(std::tm& wall) {
    wall.tm_isdst = 0;
    errno = 0;
    const std::time_t seconds = timegm(&wall);
    if (seconds == static_cast<std::time_t>(-1) && errno != 0) return std::nullopt;
    return seconds;
}

struct Settled {
    std::time_t moment;
    bool occurs;  // false: the time lies in a gap and was read with the offset before it
};

// Assumes at most one change of offset within offset_reach either side, as every zone has.
std::optional<Settled> settle(std::time_t wall) {
    long before = 0, after = 0;
    if (!offset_at(wall - offset_reach, before) || !offset_at(wall + offset_reach, after)) return std::nullopt;
    // The offset before the change is tried first: a repeated time then gets its first
    // occurrence, and a skipped one, which matches neither, is read with it.
    for (const long offset : {before, after}) {
        long found = 0;
        if (!offset_at(wall - offset, found)) return std::nullopt;
        if (found == offset) return Settled{wall - offset, true};
    }
    return Settled{wall - before, false};
}

bool on_date(std::time_t moment, const std::tm& date) {
    std::tm tm{};
    return localtime_r(&moment, &tm) && tm.tm_year == date.tm_year && tm.tm_mon == date.tm_mon &&
           tm.tm_mday == date.tm_mday;
}

}  // namespace

std::optional<std::time_t> wall_clock_moment(const std::tm& wall) {
    std::tm fields = wall;
    const auto seconds = wall_seconds(fields);
    if (!seconds) return std::nullopt;
    const auto settled = settle(*seconds);
    if (!settled) return std::nullopt;
    return settled->moment;
}

std::optional<std::time_t> moment_on_date(const std::tm& wall) {
    std::tm date = wall;
    const auto seconds = wall_seconds(date);
    if (!seconds) return std::nullopt;
    const auto settled = settle(*seconds);
    if (!settled) return std::nullopt;
    if (on_date(settled->moment, date)) return settled->moment;
    // The time of day isn't on the date; the date's first or last second may be.
    const std::time_t midnight = *seconds - (date.tm_hour * 3600L + date.tm_min * 60L + date.tm_sec);
    for (const std::time_t edge : {midnight, midnight + 86399}) {
        const auto at_edge = settle(edge);
        if (!at_edge) return std::nullopt;
        if (at_edge->occurs) return at_edge->moment;
    }
    return std::nullopt;
}

}  // namespace kalvio
