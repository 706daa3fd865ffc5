/*
 * Plans which days share a read, packs their lines back to back in one fixed buffer, and sizes the
 * next plan by the result. The order is begin_plan, add_day, end_plan, keep for the lines, then
 * settle; replay must precede the next begin_plan, which empties the store.
 */
#include "viewer/day_batch.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>

namespace kalvio {

void DayBatch::begin_plan(const DayScan& first, int step) {
    clear_tables();
    used_ = 0;
    count_ = 0;
    add_day(first, step);
}

// Day i gets bit i; checking wants_day first keeps count_ within steps_.
void DayBatch::add_day(const DayScan& day, int step) {
    const DayBits bit = static_cast<DayBits>(1u << count_);
    steps_[count_] = step;
    ++count_;
    held_ |= bit;
    rules_.add(day, bit);
}

bool DayBatch::keep(std::string_view line, DayBits days) {
    // Each pass stores the line or lowers count_, so the loop ends. With 16 days and a line for
    // days 3 and 9, cut(8) leaves day 3 to retry.
    for (;;) {
        const DayBits later = days & held_ & ~1u;
        if (later == 0) return count_ > 1;
        const std::size_t size = record_header + line.size() + 1;
        if (line.size() <= UINT16_MAX && size <= capacity_ - used_) {
            if (!store_) store_.reset(new char[capacity_]);  // not cleared: pages are touched as lines come
            char* at = store_.get() + used_;
            const std::uint16_t fields[2] = {days, static_cast<std::uint16_t>(line.size())};
            std::memcpy(at, fields, record_header);
            std::memcpy(at + record_header, line.data(), line.size());
            at[record_header + line.size()] = '\0';
            used_ += size;
            return true;
        }
        // Full: give up the later half of the days, or every day from the first
        // that this line concerns, whichever keeps more.
        cut(std::max(std::countr_zero(later), count_ / 2));
    }
}

void DayBatch::settle() {
    const int served = count_ - 1;
    // Once wanted_ is 0, plans stay empty and this return keeps batching off.
    if (planned_ == 0) return;
    if (served == planned_) {
        wanted_ = most_days - 1;
    } else {
        // Serving 4 of 15 plans 8 next; serving none plans 1.
        wanted_ = std::clamp(2 * served, 1, most_days - 1);
    }
    fruitless_ = served == 0 ? fruitless_ + 1 : 0;
    if (fruitless_ >= 2) wanted_ = 0;
}

void DayBatch::clear_tables() {
    rules_.clear();
    held_ = 0;
}

void DayBatch::cut(int keep_days) {
    if (keep_days >= count_) return;
    count_ = keep_days;
    held_ = static_cast<DayBits>((1u << count_) - 1);
    const DayBits later = held_ & ~1u;
    // Compacts in place; source and target may overlap, hence memmove. With keep_days 1, later is
    // 0 and every record goes.
    std::size_t kept = 0;
    for (std::size_t at = 0; at < used_;) {
        std::uint16_t fields[2];
        std::memcpy(fields, store_.get() + at, record_header);
        const std::size_t size = record_header + fields[1] + 1;
        if (fields[0] & later) {
            std::memmove(store_.get() + kept, store_.get() + at, size);
            kept += size;
        }
        at += size;
    }
    used_ = kept;
}

}  // namespace kalvio
