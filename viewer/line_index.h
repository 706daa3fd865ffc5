// Where the lines that later listed days need lie in the data file, so that those
// days read their own lines rather than the whole file.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <iterator>
#include <utility>

#include "schedule/day_rules.h"
#include "schedule/lines.h"

namespace kalvio {

// While one listed day reads the whole data file, the offsets of the lines that the
// next listed days (the horizon) may need are noted, grouped by their rule (day_rule):
// each rule that one of those days takes keeps a list of its lines in file order. A
// later day then reads only the lines of its own rules, a few in a thousand of a
// large file. The lists live in a pool of fixed size; when it fills, the horizon is cut
// short at a day, the lists that only later days need give their room back, and the
// first day after the cut reads the whole file again, noting afresh.
class LineIndex {
public:
    // Listed days noted for at most: past a year every rule recurs.
    static constexpr int most_days = 400;

    // A pool of `capacity` bytes, allocated when a line is first noted and touched as
    // lists grow.
    explicit LineIndex(std::size_t capacity);

    // Starts noting for the listed days that follow, each added in listing order with
    // its day-loop step; then the whole file's lines through note, then finish.
    void begin();
    // No day is noted for without room for the lists.
    bool wants_day() const { return rules_ && count_ < most_days; }
    void add_day(const DayScan& day, int step);

    // Whether lines are still noted for a day.
    bool noting() const { return covered_ > 0; }

    // Whether lines of `rule` are still noted; asked while noting.
    bool wants(int rule) const { return rules_->earliest[rule] < covered_; }

    // Notes the line of `rule` at file offset `offset`; offsets come in rising order.
    // False once no day is left to note for.
    bool note(int rule, std::uint64_t offset);

    // The read ended: `whole` tells that it reached the end of the file. A read cut
    // short leaves no list complete, so none is used.
    void finish(bool whole) {
        if (!whole) drop();
    }

    // Whether the lists are complete for every rule of the listed day at step `step`.
    bool covers(int step) const {
        return covered_ > 0 && step >= steps_[0] && step <= steps_[covered_ - 1];
    }

    // Gives up every list: the days after this read the whole file again.
    void drop() { cut(0); }

    // Calls visit(offset) for each line at or after offset `from` of the rules that
    // `rules` gives a day, in file order, while it returns true; false when it stopped
    // the walk. Every such rule must be one that a covered day takes.
    template <class Visit>
    bool walk(const DayRules& rules, std::uint64_t from, Visit&& visit) const;

private:
    // A list is a chain of chunks, each the index of the next (0: none) and then the
    // gaps between its offsets as base-128 numbers, the first from offset 0; a zero
    // byte ends a chunk early. Chunk 0 is never handed out.
    static constexpr std::size_t chunk_bytes = 64;
    static constexpr std::size_t link_bytes = sizeof(std::uint32_t);
    static constexpr std::int16_t never = INT16_MAX;

    struct List {
        std::uint32_t head = 0, tail = 0;
        std::uint8_t used = 0;  // bytes of the tail chunk taken, link included
        std::uint64_t last = 0;  // the offset noted last
    };

    // A position in a list while it is walked.
    struct Cursor {
        std::uint64_t value;   // the offset of the line it stands at, one up
        std::uint32_t chunk;
        std::uint32_t at;      // the byte after that line's gap in the chunk
    };

    bool new_chunk(std::uint32_t& chunk);
    void free_list(List& list);
    // Keeps the days before horizon day `keep_days` and the lists they need.
    void cut(int keep_days);
    // Moves `cursor` to its list's next offset; false at the list's end.
    bool advance(Cursor& cursor) const;

    std::size_t chunks_;  // chunks the pool holds, chunk 0 included
    std::unique_ptr<char[]> pool_;
    std::uint32_t fresh_ = 1;      // chunks from here on were never handed out
    std::uint32_t free_ = 0;       // a chain of chunks handed back
    // Each rule's list and the first horizon day it concerns: made by the first begin
    // of an index that has room, so that one without (a small file's) costs nothing.
    struct Rules {
        std::int16_t earliest[day_rule::count];
        List lists[day_rule::count];
    };
    std::unique_ptr<Rules> rules_;
    int steps_[most_days];
    int count_ = 0;    // days of the horizon
    int covered_ = 0;  // days whose lists are kept
};

template <class Visit>
bool LineIndex::walk(const DayRules& rules, std::uint64_t from, Visit&& visit) const {
    // The lines of a stretch of the file are gathered as bits by offset, then visited in
    // order: a line has one rule, so no two lists hold the same offset, and setting a
    // bit costs less than comparing the heads of the lists.
    constexpr std::uint64_t stretch = 64 * 1024;
    Cursor cursors[day_rule::count];
    int count = 0;
    for (int rule = 0; rule < day_rule::count; ++rule) {
        if (rules.days_of_rule(rule) == 0 || rules_->lists[rule].head == 0) continue;
        Cursor c{0, rules_->lists[rule].head, link_bytes};
        bool more;
        while ((more = advance(c)) && c.value <= from) {
        }
        if (more) cursors[count++] = c;
    }
    // A bit for each offset, and a bit for each word of them that holds one.
    std::uint64_t bits[stretch / 64] = {};
    std::uint64_t words[stretch / 64 / 64] = {};
    while (count > 0) {
        // From the first line still to come: stretches without any are passed over.
        std::uint64_t base = UINT64_MAX;
        for (int i = 0; i < count; ++i) base = std::min(base, cursors[i].value - 1);
        for (int i = 0; i < count;) {
            Cursor& c = cursors[i];
            bool more = true;
            while (more && c.value - 1 - base < stretch) {
                const std::uint64_t bit = c.value - 1 - base;
                bits[bit / 64] |= std::uint64_t{1} << (bit % 64);
                words[bit / 4096] |= std::uint64_t{1} << (bit / 64 % 64);
                more = advance(c);
            }
            if (more) {
                ++i;
            } else {
                c = cursors[--count];
            }
        }
        for (std::size_t group = 0; group < std::size(words); ++group) {
            for (std::uint64_t held = std::exchange(words[group], 0); held != 0; held &= held - 1) {
                const std::size_t w = group * 64 + static_cast<std::size_t>(__builtin_ctzll(held));
                for (std::uint64_t word = std::exchange(bits[w], 0); word != 0; word &= word - 1) {
                    if (!visit(base + w * 64 + static_cast<std::uint64_t>(__builtin_ctzll(word)))) return false;
                }
            }
        }
    }
    return true;
}

}  // namespace kalvio
