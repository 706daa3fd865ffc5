// What the scan of the data file holds fixed for one listed day.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "common/weekday_names.h"

namespace kalvio {

// What is fixed for one listed day while its lines are scanned.
struct DayScan {
    int day_number;
    bool show_entries, show_programs;
    int wday;
    std::string_view weekday;
    std::int16_t month, mday;
    bool month_class[6];  // star selectors "1" to "6"
};

inline DayScan make_day_scan(int day_number, bool show_entries, bool show_programs, int month, int mday,
                      int wday) {
    return {
        .day_number = day_number,
        .show_entries = show_entries,
        .show_programs = show_programs,
        .wday = wday,
        .weekday = weekday_names[static_cast<std::size_t>(wday)],
        .month = static_cast<std::int16_t>(month),
        .mday = static_cast<std::int16_t>(mday),
        .month_class = {month % 2 == 1, month % 2 == 0, false, month % 3 == 1, month % 3 == 2,
                        month % 3 == 0},
    };
}

}  // namespace kalvio
