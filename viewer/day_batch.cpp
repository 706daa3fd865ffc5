#include "viewer/day_batch.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <new>

namespace kalvio {

void DayBatch::begin_plan(const DayScan& first, int step) {
    rules_.clear();
    held_ = 0;
    used_ = 0;
    ended_ = false;
    rest_from_ = 0;
    count_ = 0;
    add_day(first, step);
}

void DayBatch::add_day(const DayScan& day, int step) {
    const DayBits bit = static_cast<DayBits>(1u << count_);
    steps_[count_] = step;
    ++count_;
    held_ |= bit;
    rules_.add(day, bit);
}

void DayBatch::store(std::string_view line, DayBits days, std::uint64_t offset) {
    for (;;) {
        const DayBits later = days & held_ & ~1u;
        if (later == 0) return;
        const std::size_t size = record_header + line.size() + 1;
        // Not cleared: pages are touched as lines come. Without the memory, the store is
        // as good as full.
        if (!store_ && capacity_ > 0) store_.reset(new (std::nothrow) char[capacity_]);
        if (store_ && line.size() <= UINT16_MAX && size <= capacity_ - used_) {
            char* at = store_.get() + used_;
            const std::uint16_t fields[2] = {days, static_cast<std::uint16_t>(line.size())};
            std::memcpy(at, fields, record_header);
            std::memcpy(at + record_header, line.data(), line.size());
            at[record_header + line.size()] = '\0';
            used_ += size;
            return;
        }
        if (count_ == 2) {
            ended_ = true;
            rest_from_ = offset;
            return;
        }
        // Full: give up the later half of the days, or every day from the first
        // that this line concerns, whichever keeps more; one later day at the least.
        cut(std::max({std::countr_zero(later), count_ / 2, 2}));
    }
}

void DayBatch::settle() {
    const int served = count_ - 1;
    if (planned_ == 0) return;
    if (served == planned_ && !ended_) {
        // Room to spare for as many days again: plan twice as many.
        wanted_ = used_ <= capacity_ / 2 ? std::min(2 * planned_, most_days - 1) : planned_;
    } else {
        wanted_ = std::max(served, 1);
    }
}

void DayBatch::cut(int keep_days) {
    if (keep_days >= count_) return;
    count_ = keep_days;
    held_ = static_cast<DayBits>((1u << count_) - 1);
    const DayBits later = held_ & ~1u;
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
