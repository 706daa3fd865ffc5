// Where a text was first seen, for texts that may come a million times: each text is
// kept as a 128-bit hash of it, so memory doesn't grow with the texts' length, and a
// table past a few thousand texts moves to an unnamed temporary file, so memory doesn't
// grow with their number either.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string_view>
#include <vector>

namespace kalvio::check {

// A failure of the temporary file that holds a table: the errno of the failed call.
struct TableFailure {
    int reason;
};

class FirstLines {
public:
    FirstLines() = default;
    FirstLines(const FirstLines&) = delete;
    FirstLines& operator=(const FirstLines&) = delete;

    // The line `text` was first seen on, or 0 when this is its first time: it is then
    // kept as seen on `line` (from 1). Throws TableFailure.
    std::uint64_t first_seen(std::string_view text, std::uint64_t line);

    // Forgets every text.
    void clear();

private:
    struct Slot {
        std::uint64_t low = 0, high = 0;
        std::uint64_t line = 0;  // 0: an empty slot
    };
    Slot slot(std::size_t at);
    void put(std::size_t at, const Slot& s);
    void grow();
    void insert(const Slot& s);  // into a free slot; the slot's text isn't there yet

    struct FileClose {
        void operator()(std::FILE* f) const { std::fclose(f); }
    };
    std::vector<Slot> memory_;
    std::unique_ptr<std::FILE, FileClose> file_;  // when the table no longer fits in memory_
    std::size_t capacity_ = 0;  // slots, a power of two
    std::size_t count_ = 0;
};

}  // namespace kalvio::check
