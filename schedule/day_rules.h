// What the scan of the data file holds fixed for a listed day, and the table that
// tells on which of a few listed days each line applies.
#pragma once

#include <cstdint>
#include <cstring>

#include "schedule/lines.h"

namespace kalvio {

struct DayScan {
    int day_number;
    bool show_entries, show_programs;
    int wday;
    std::int16_t month, mday;
};

inline DayScan make_day_scan(int day_number, bool show_entries, bool show_programs, int month, int mday,
                             int wday) {
    return {
        .day_number = day_number,
        .show_entries = show_entries,
        .show_programs = show_programs,
        .wday = wday,
        .month = static_cast<std::int16_t>(month),
        .mday = static_cast<std::int16_t>(mday),
    };
}

using DayBits = std::uint16_t;  // a bit for each listed day

// Calls take(rule) for every rule of the grammar (day_rule) that takes `day`: label
// lines on every day, programmes on days with programmes, entries on days with entries.
template <class Take>
void for_each_rule_of(const DayScan& day, Take&& take) {
    take(day_rule::label);
    if (day.show_programs) take(day_rule::programme_on(day.wday));
    if (!day.show_entries) return;
    take(day_rule::dated_on(day.month, day.mday));
    for (int m = 0; m < star_months_count; ++m) {
        const auto months = static_cast<StarMonths>(m);
        if (months_take(months, day.month)) take(day_rule::monthly_on(months, day.mday));
    }
    for (int week = 0; week <= 2; ++week) {
        if (week_takes(week, day.mday)) take(day_rule::weekly_on(day.wday, week));
    }
}

// For each rule of the grammar (day_rule), the listed days it takes: a line applies on
// the days of its rule, whatever its kind, so the scan asks one look-up per line.
class DayRules {
public:
    void clear() { std::memset(days_, 0, sizeof days_); }

    // Gives the day `bit` in every rule that takes it.
    void add(const DayScan& day, DayBits bit) {
        for_each_rule_of(day, [this, bit](int rule) { days_[rule] |= bit; });
    }

    DayBits days(const DataLine& line) const { return days_[line.rule]; }
    DayBits days_of_rule(int rule) const { return days_[rule]; }

private:
    DayBits days_[day_rule::count];
};

}  // namespace kalvio
