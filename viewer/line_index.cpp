#include "viewer/line_index.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace kalvio {

LineIndex::LineIndex(std::size_t capacity) : chunks_(capacity / chunk_bytes) {}

void LineIndex::begin() {
    drop();
    fresh_ = 1;
    free_ = 0;
    count_ = 0;
    // A pool of one chunk has no room (chunk 0 is never handed out); without the memory
    // for the lists the index is as good as full.
    if (chunks_ > 1 && !rules_) rules_.reset(new (std::nothrow) Rules);
    if (rules_) std::fill(std::begin(rules_->earliest), std::end(rules_->earliest), never);
}

void LineIndex::add_day(const DayScan& day, int step) {
    const auto at = static_cast<std::int16_t>(count_);
    steps_[count_++] = step;
    covered_ = count_;
    for_each_rule_of(day, [this, at](int rule) { rules_->earliest[rule] = std::min(rules_->earliest[rule], at); });
}

bool LineIndex::note(int rule, std::uint64_t offset) {
    // Offsets are kept one up, so that no gap is 0: a zero byte ends a chunk.
    std::uint64_t gap = offset + 1 - rules_->lists[rule].last;
    unsigned char bytes[10];
    std::size_t size = 0;
    do {
        bytes[size] = static_cast<unsigned char>(gap & 0x7F);
        gap >>= 7;
        if (gap != 0) bytes[size] |= 0x80;
        ++size;
    } while (gap != 0);
    for (;;) {
        List& list = rules_->lists[rule];
        if (list.head != 0 && list.used + size <= chunk_bytes) break;
        std::uint32_t chunk;
        if (new_chunk(chunk)) {
            if (list.head == 0) {
                list.head = chunk;
            } else {
                std::memcpy(pool_.get() + std::size_t{list.tail} * chunk_bytes, &chunk, link_bytes);
            }
            list.tail = chunk;
            list.used = link_bytes;
            break;
        }
        // Full: give up the later half of the days, or every day from the first that
        // this rule concerns, whichever keeps more.
        cut(std::max<int>(rules_->earliest[rule], covered_ / 2));
        if (!wants(rule)) return covered_ > 0;
    }
    List& list = rules_->lists[rule];
    char* at = pool_.get() + std::size_t{list.tail} * chunk_bytes + list.used;
    std::memcpy(at, bytes, size);
    list.used = static_cast<std::uint8_t>(list.used + size);
    if (list.used < chunk_bytes) at[size] = '\0';
    list.last = offset + 1;
    return true;
}

bool LineIndex::new_chunk(std::uint32_t& chunk) {
    if (free_ != 0) {
        chunk = free_;
        std::memcpy(&free_, pool_.get() + std::size_t{chunk} * chunk_bytes, link_bytes);
    } else if (fresh_ < chunks_) {
        // Not cleared: pages are touched as lists grow. Without the memory, the index is
        // as good as full.
        if (!pool_) pool_.reset(new (std::nothrow) char[chunks_ * chunk_bytes]);
        if (!pool_) return false;
        chunk = fresh_++;
    } else {
        return false;
    }
    const std::uint32_t none = 0;
    char* at = pool_.get() + std::size_t{chunk} * chunk_bytes;
    std::memcpy(at, &none, link_bytes);
    at[link_bytes] = '\0';
    return true;
}

void LineIndex::free_list(List& list) {
    if (list.head != 0) {
        std::memcpy(pool_.get() + std::size_t{list.tail} * chunk_bytes, &free_, link_bytes);
        free_ = list.head;
    }
    list = List{};
}

void LineIndex::cut(int keep_days) {
    if (keep_days >= covered_) return;
    covered_ = keep_days;
    for (int rule = 0; rule < day_rule::count; ++rule) {
        if (rules_->earliest[rule] >= covered_) free_list(rules_->lists[rule]);
    }
}

bool LineIndex::advance(Cursor& cursor) const {
    const char* chunk = pool_.get() + std::size_t{cursor.chunk} * chunk_bytes;
    if (cursor.at == chunk_bytes || chunk[cursor.at] == '\0') {
        std::memcpy(&cursor.chunk, chunk, link_bytes);
        if (cursor.chunk == 0) return false;
        chunk = pool_.get() + std::size_t{cursor.chunk} * chunk_bytes;
        cursor.at = link_bytes;
    }
    std::uint64_t gap = 0;
    for (int shift = 0;; shift += 7) {
        const auto byte = static_cast<unsigned char>(chunk[cursor.at++]);
        gap |= std::uint64_t{byte & 0x7Fu} << shift;
        if ((byte & 0x80) == 0) break;
    }
    cursor.value += gap;
    return true;
}

}  // namespace kalvio
