// Clocks for tests: time values of wall-clock moments, built with mktime under the
// TZ a test sets or with timegm; and steady time for how long a test waits.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace kalvio::testing {

// The broken-down time of a wall-clock moment, its daylight saving not said.
inline std::tm moment_of(int year, int month, int day, int hour, int minute, int second) {
    std::tm tm{};
    tm.tm_year = year - 1900;
    tm.tm_mon = month - 1;
    tm.tm_mday = day;
    tm.tm_hour = hour;
    tm.tm_min = minute;
    tm.tm_sec = second;
    tm.tm_isdst = -1;
    return tm;
}

// The time value of a local wall-clock moment, daylight saving left to mktime.
inline std::time_t local_time(int year, int month, int day, int hour, int minute, int second) {
    std::tm tm = moment_of(year, month, day, hour, minute, second);
    return std::mktime(&tm);
}

// The time value of a moment given in UTC, which names every moment once.
inline std::time_t utc_time(int year, int month, int day, int hour, int minute, int second) {
    std::tm tm = moment_of(year, month, day, hour, minute, second);
    return timegm(&tm);
}

// The time value of a local moment "YYYY-MM-DD hh:mm" in the given zone.
inline std::time_t local_moment(const char* moment, const char* zone = "JST-9") {
    setenv("TZ", zone, 1);
    tzset();
    int year = 0, month = 0, day = 0, hour = 0, minute = 0;
    std::sscanf(moment, "%d-%d-%d %d:%d", &year, &month, &day, &hour, &minute);
    return local_time(year, month, day, hour, minute, 0);
}

// A moment a test stops waiting at, on the steady clock. (The steady clocks are
// defined in clock.cpp: <chrono> holds a text that the tests' CP932 execution
// character set lacks, and tests/util is built without it.)
class Deadline {
public:
    explicit Deadline(double seconds_from_now);
    bool passed() const;

private:
    std::int64_t at_ns_;
};

// How long something took, on the steady clock.
class Stopwatch {
public:
    Stopwatch();
    long elapsed_us() const;

private:
    std::int64_t start_ns_;
};

}  // namespace kalvio::testing
