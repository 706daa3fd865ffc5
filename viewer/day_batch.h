// The store of a long listing: the listed days that share one read of the data
// file, and the lines kept for the later ones.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string_view>

#include "common/sjis.h"
#include "common/weekday_names.h"
#include "viewer/day_scan.h"
#include "viewer/reader.h"

namespace kalvio {

using DayBits = std::uint16_t;  // a bit for each day a read serves

// A long listing reads the data file once for a run of listed days instead of once a
// day: while one day's lines are read, the lines that may concern the days after it
// are kept in a small store, each with a bit per day, and those days are listed from
// the store. Which lines may concern a day is decided more loosely than scan_line
// decides what to print (a line kept in vain is only scanned in vain), and label lines
// concern every day. The store has a fixed size: when it fills, the run is cut short
// at a day, and the days after the cut read the file again.
class DayBatch {
public:
    static constexpr int most_days = 16;  // bit 0 is the day being read
    static constexpr DayBits every_day = static_cast<DayBits>(~0u);

    // Starts the plan of one read: the day being read is `first`, at day-loop step
    // `step`. The later days follow through add_day while wants_day holds, then end_plan.
    void begin_plan(const DayScan& first, int step);

    // Whether the read may serve one more later day.
    bool wants_day() const { return count_ < 1 + wanted_; }

    // Adds a later day, at day-loop step `step`, to the days the read serves.
    void add_day(const DayScan& day, int step);

    void end_plan() { planned_ = count_ - 1; }

    // The bit of a later day of the last read, 0 when it isn't one.
    DayBits bit_of(int step) const {
        for (int i = 1; i < count_; ++i) {
            if (steps_[i] == step) return static_cast<DayBits>(1u << i);
        }
        return 0;
    }

    bool serves_later_days() const { return count_ > 1; }

    // The days that `line` may concern, as bits.
    DayBits concern(const char* p) const {
        const char first = *p;
        if (first == '\0' || first == '#' || first == 'X' || first == 'x') return 0;
        if (first == 'P' || first == 'p') ++p;
        if (*p == '@') return every_day;
        if (*p == '!') ++p;
        DayBits days = 0;
        if (any_programs_ && p[0] != '\0' && p[1] != '\0' && p[2] == ',') {
            if (const int w = weekday_prefix(std::string_view(p, 2)); w >= 0) days = program_days_[w];
        }
        return days | (*p == '*' ? star_concern(p + 1) : dated_concern(p));
    }

    // Keeps `line` for the later days in `days`. False once no later day is left.
    bool keep(std::string_view line, DayBits days);

    // The read ended in an error: the later days read the file themselves.
    void abandon() { cut(1); }

    // After the read: how many of the planned days it served sets how many the next
    // read plans, and two reads in a row that could serve no later day end batching.
    void settle();

    // Lists the kept lines of the later day with bit `bit`.
    template <class Scan>
    void replay(DayBits bit, Scan&& scan) const {
        for (std::size_t at = 0; at < used_;) {
            std::uint16_t fields[2];
            std::memcpy(fields, store_.get() + at, record_header);
            if (fields[0] & bit) scan(store_.get() + at + record_header);
            at += record_header + fields[1] + 1;
        }
    }

private:
#ifndef KALVIO_DAY_STORE_BYTES
#define KALVIO_DAY_STORE_BYTES (192 * 1024)  // the fuzz build makes it small, for short inputs to fill
#endif
    static constexpr std::size_t capacity = KALVIO_DAY_STORE_BYTES;
    // A kept line: its days and its size, 16 bits each, then its bytes and a NUL. A
    // longer line can't be kept, as if the store were full.
    static constexpr std::size_t record_header = 2 * sizeof(std::uint16_t);

    DayBits star_concern(const char* selector) const {
        if (selector[0] != '\0' && selector[1] != '\0' && selector[2] == '/') {
            if (const int w = weekday_prefix(std::string_view(selector, 2)); w >= 0) {
                const std::int16_t k = atoi16(selector + 3);
                return k >= 0 && k <= 2 ? weekday_days_[w][k] : 0;
            }
        }
        const char kind = selector[0];
        int row;
        if (kind == '*') {
            row = 0;
        } else if (kind >= '1' && kind <= '6') {
            row = kind - '0';
        } else {
            return 0;
        }
        const char* selector_end = selector[1] == '/' ? selector + 1 : field_end(selector, '/');
        if (!selector_end) return 0;
        const int mday = number_value(selector_end + 1);
        return mday >= 1 && mday <= 31 ? number_days_[row][mday] : 0;
    }

    DayBits dated_concern(const char* body) const {
        int month;
        const char* slash;
        if (const char* digits_end = short_number(body, month)) {
            slash = *digits_end == '/' ? digits_end : field_end(digits_end, '/');
        } else {
            month = atoi16(body);
            slash = field_end(body, '/');
        }
        if (!slash || month < 1 || month > 12) return 0;
        const int mday = number_value(slash + 1);
        return mday >= 1 && mday <= 31 ? date_days_[month][mday] : 0;
    }

    void clear_tables();

    // Keeps the days before day `keep_days`, and the lines that still concern one of
    // the later days among them.
    void cut(int keep_days);

    std::unique_ptr<char[]> store_;  // allocated when first needed, touched as it fills
    std::size_t used_ = 0;
    int steps_[most_days];
    int count_ = 0;        // days served by the current read, the one being read included
    int planned_ = 0;      // later days the current read was planned for
    int wanted_ = most_days - 1;
    int fruitless_ = 0;
    DayBits held_ = 0;
    bool any_programs_ = false;
    DayBits date_days_[13][32];
    DayBits number_days_[7][32];  // star day numbers: "*" and the month classes
    DayBits weekday_days_[7][3];  // weekday selectors by week number 0, 1, 2
    DayBits program_days_[7];
};

}  // namespace kalvio
