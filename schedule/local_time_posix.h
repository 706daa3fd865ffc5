// Local wall-clock times turned into moments the same way on every call, also on the
// days the clock changes, whatever mktime would guess there.
#pragma once

#include <ctime>
#include <optional>

namespace kalvio {

// What a run has learned of its zone: a stretch of moments over which the UTC offset
// stays the same, so that wall-clock times well inside it need no look-up.
struct SteadyOffset {
    long long from = 0, to = -1;  // both included; none while to < from
    long long offset = 0;
};

// The moment of a wall-clock time of the local zone (TZ): the year, month, day, hour,
// minute and second of `wall`; its tm_isdst is not read. Fields past their ranges
// carry over on the calendar first (hour 25 is 1:00 the next day, 32 January is
// 1 February). A time that a clock change repeats is its first occurrence; one that
// the change skips is read with the UTC offset in force before the gap, so 02:30 on a
// day that springs forward at 02:00 is 03:30 summer time. nullopt when the moment
// can't be held. `steady`, when given, is what the zone has shown so far, and learns
// from this call.
std::optional<std::time_t> wall_clock_moment(const std::tm& wall, SteadyOffset* steady = nullptr);

// A moment on the calendar date of `wall` (carried over as above), for a day that is
// listed: the wall-clock moment when it falls on that date, else the date's first or
// last second (a gap can run past the date's end). nullopt when the date has no moment
// in the zone at all, as when the zone moved across the date line and skipped the day.
std::optional<std::time_t> moment_on_date(const std::tm& wall);

// The day `days` calendar days from the day of `now`, at now's wall-clock time (or
// another moment of that date, when a clock change puts that time on another date);
// nullopt when the zone skipped the date.
std::optional<std::time_t> day_from_today(std::time_t now, int days);

}  // namespace kalvio
