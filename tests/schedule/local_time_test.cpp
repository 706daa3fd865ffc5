// Wall-clock times of the local zone turned into moments, with and without what a run
// has learned of the zone.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <random>
#include <string>
#include <vector>

#include "util/clock.h"
#include "schedule/local_time_posix.h"

using namespace kalvio;
using kalvio::testing::moment_of;

namespace {

struct ZoneSet {
    explicit ZoneSet(const char* zone) {
        if (const char* old = std::getenv("TZ")) saved = old, had = true;
        setenv("TZ", zone, 1);
        tzset();
    }
    ~ZoneSet() {
        if (had) {
            setenv("TZ", saved.c_str(), 1);
        } else {
            unsetenv("TZ");
        }
        tzset();
    }
    std::string saved;
    bool had = false;
};

}  // namespace

TEST(WallClockMoment, WhatARunLearnsOfItsZoneChangesNoMoment) {
    // Changes of an hour, of half an hour, a zone that skipped a whole day, none at all,
    // and a rule given in TZ itself; weeks around each change of 2026 (and Apia's 2011).
    struct Zone { const char* tz; int year, month; };
    const Zone zones[] = {{"America/New_York", 2026, 3}, {"America/New_York", 2026, 11},
                          {"Europe/London", 2026, 3},    {"Australia/Lord_Howe", 2026, 4},
                          {"Australia/Lord_Howe", 2026, 10}, {"Pacific/Apia", 2011, 12},
                          {"JST-9", 2026, 12},           {"EST5EDT,M3.2.0,M11.1.0", 2026, 3}};
    for (const Zone& z : zones) {
        SCOPED_TRACE(z.tz);
        ZoneSet zone(z.tz);
        // Times a listing asks for: every 47 minutes over three weeks, and a day's
        // programmes up to hour 30 of it.
        std::vector<std::tm> times;
        for (int minutes = 0; minutes < 21 * 24 * 60; minutes += 47) {
            times.push_back(moment_of(z.year, z.month, 1 + minutes / (24 * 60), minutes / 60 % 24, minutes % 60, 0));
        }
        for (int day = 1; day <= 21; ++day) {
            for (int hour = 0; hour <= 30; hour += 3) times.push_back(moment_of(z.year, z.month, day, hour, 10, 59));
        }
        std::vector<std::vector<std::tm>> orders = {times, times, times};
        std::reverse(orders[1].begin(), orders[1].end());
        std::shuffle(orders[2].begin(), orders[2].end(), std::mt19937(20261220));
        for (std::size_t o = 0; o < orders.size(); ++o) {
            SteadyOffset steady;
            for (const std::tm& tm : orders[o]) {
                const auto learned = wall_clock_moment(tm, &steady);
                const auto fresh = wall_clock_moment(tm);
                ASSERT_EQ(learned, fresh) << "order " << o << ", " << tm.tm_mday << " " << tm.tm_hour << ":"
                                          << tm.tm_min;
            }
        }
    }
}
