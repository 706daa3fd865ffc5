#include "kvcheck/first_lines_posix.h"

#include <unistd.h>

#include <cerrno>
#include <functional>

namespace kalvio::check {

namespace {

// Slots kept in memory at most (1.5 MiB); a larger table lives in a temporary file,
// whose pages are the system's cache rather than the program's memory.
constexpr std::size_t slots_in_memory = std::size_t{1} << 16;

std::uint64_t fnv1a(std::string_view text) {
    std::uint64_t h = 0xcbf29ce484222325u;
    for (const char c : text) h = (h ^ static_cast<unsigned char>(c)) * 0x100000001b3u;
    return h;
}

[[noreturn]] void fail() { throw TableFailure{errno != 0 ? errno : EIO}; }

}  // namespace

FirstLines::Slot FirstLines::slot(std::size_t at) {
    if (!file_) return memory_[at];
    Slot s;
    errno = 0;
    if (pread(fileno(file_.get()), &s, sizeof s, static_cast<off_t>(at * sizeof s)) != sizeof s) fail();
    return s;
}

void FirstLines::put(std::size_t at, const Slot& s) {
    if (!file_) {
        memory_[at] = s;
        return;
    }
    errno = 0;
    if (pwrite(fileno(file_.get()), &s, sizeof s, static_cast<off_t>(at * sizeof s)) != sizeof s) fail();
}

void FirstLines::insert(const Slot& s) {
    for (std::size_t at = s.low & (capacity_ - 1);; at = (at + 1) & (capacity_ - 1)) {
        if (slot(at).line == 0) return put(at, s);
    }
}

void FirstLines::grow() {
    std::vector<Slot> old_memory = std::move(memory_);
    std::unique_ptr<std::FILE, FileClose> old_file = std::move(file_);
    const std::size_t old_capacity = capacity_;
    capacity_ = capacity_ == 0 ? 64 : capacity_ * 2;
    memory_.clear();
    if (capacity_ <= slots_in_memory) {
        memory_.resize(capacity_);
    } else {
        errno = 0;
        file_.reset(std::tmpfile());
        // An empty slot is all zeros: a file stretched to its size reads as empty.
        if (!file_ || ftruncate(fileno(file_.get()), static_cast<off_t>(capacity_ * sizeof(Slot))) != 0) fail();
    }
    std::vector<Slot> chunk(old_file ? 4096 : 0);
    for (std::size_t at = 0; at < old_capacity;) {
        if (!old_file) {
            if (old_memory[at].line != 0) insert(old_memory[at]);
            ++at;
            continue;
        }
        const std::size_t n = std::min(chunk.size(), old_capacity - at);
        errno = 0;
        const auto bytes = static_cast<ssize_t>(n * sizeof(Slot));
        if (pread(fileno(old_file.get()), chunk.data(), n * sizeof(Slot), static_cast<off_t>(at * sizeof(Slot))) !=
            bytes) {
            fail();
        }
        for (std::size_t k = 0; k < n; ++k) {
            if (chunk[k].line != 0) insert(chunk[k]);
        }
        at += n;
    }
}

std::uint64_t FirstLines::first_seen(std::string_view text, std::uint64_t line) {
    if (4 * (count_ + 1) > 3 * capacity_) grow();
    Slot s;
    s.low = std::hash<std::string_view>{}(text);
    s.high = fnv1a(text);
    s.line = line;
    for (std::size_t at = s.low & (capacity_ - 1);; at = (at + 1) & (capacity_ - 1)) {
        const Slot here = slot(at);
        if (here.line == 0) {
            put(at, s);
            ++count_;
            return 0;
        }
        if (here.low == s.low && here.high == s.high) return here.line;
    }
}

void FirstLines::clear() {
    if (count_ == 0) return;
    memory_.clear();
    memory_.shrink_to_fit();
    file_.reset();
    capacity_ = count_ = 0;
}

}  // namespace kalvio::check
