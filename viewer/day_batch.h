// The store of a long listing: the listed days that share one read of the data
// file, and the lines kept for the later ones.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string_view>

#include "schedule/day_rules.h"
#include "schedule/lines.h"

namespace kalvio {

// A long listing reads the data file once for a run of listed days instead of once a
// day: while one day's lines are read, the lines that concern the days after it are
// kept in a small store, each with a bit per day, and those days are listed from the
// store. Which days a line concerns is the scan's own answer (DayRules), and label
// lines concern every day. The store has a fixed size: when it fills, the run is cut
// short at a day, and the days after the cut read the file again. When even the one
// day after the read doesn't fit, the store ends at the line that found no room, and
// that day reads the rest of the file, from that line on, after its kept lines.
class DayBatch {
public:
    static constexpr int most_days = 16;  // bit 0 is the day being read

    // A store of `capacity` bytes, allocated when a line is first kept.
    explicit DayBatch(std::size_t capacity) : capacity_(capacity) {}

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

    // The rules of the days the current read serves, the one being read with bit 0.
    const DayRules& rules() const { return rules_; }

    // Keeps `line`, which begins at `offset` in the file, for the later days in
    // `days` (bit 0 aside).
    void keep(std::string_view line, DayBits days, std::uint64_t offset) {
        if ((days & held_ & ~1u) != 0 && !ended_) store(line, days, offset);
    }

    // The read ended in an error: the later days read the file themselves.
    void abandon() { cut(1); }

    // After the read: how many of the planned days it served sets how many the next
    // read plans.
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

    // Whether the kept lines are all that the later days need; if not, each of them
    // reads the file from offset rest_from on after its kept lines.
    bool whole() const { return !ended_; }
    std::uint64_t rest_from() const { return rest_from_; }

private:
    // A kept line: its days and its size, 16 bits each, then its bytes and a NUL. A
    // longer line can't be kept, as if the store were full.
    static constexpr std::size_t record_header = 2 * sizeof(std::uint16_t);

    void store(std::string_view line, DayBits days, std::uint64_t offset);

    // Keeps the days before day `keep_days`, and the lines that still concern one of
    // the later days among them.
    void cut(int keep_days);

    std::size_t capacity_;
    std::unique_ptr<char[]> store_;  // allocated when first needed, touched as it fills
    std::size_t used_ = 0;
    bool ended_ = false;  // a line found no room for the one later day: none is kept from it on
    std::uint64_t rest_from_ = 0;
    int steps_[most_days];
    int count_ = 0;        // days served by the current read, the one being read included
    int planned_ = 0;      // later days the current read was planned for
    int wanted_ = most_days - 1;
    DayBits held_ = 0;
    DayRules rules_;
};

}  // namespace kalvio
