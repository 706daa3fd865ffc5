/*
 * Entries are written in number order, and for those kept in the file the offset and length noted
 * at writing are what reading later relies on. Both directions try the mapped window first and
 * fall back to write_at and read_at. clear() only resets the counters, so old text stays behind
 * but count_ keeps it from being read.
 */
#include "merge/entry_store.h"

#include <algorithm>
#include <cstring>

#include "merge/files_posix.h"

namespace kalvio {

namespace {

std::uint64_t blocks_for(std::size_t length) {
    const std::uint64_t size = EntryStore::record_size;
    // The extra 1 reserves the closing zero: 255 bytes give 256, but 256 bytes give 512.
    return (length + 1 + size - 1) / size * size;
}

}  // namespace

void EntryStore::clear() {
    count_ = 0;
    file_end_ = 0;
    file_checked_ = false;
}

void EntryStore::release() {
    clear();
    // Swapping with an empty string frees the buffer, which assigning an empty text could keep.
    for (std::string& entry : memory_) std::string().swap(entry);
    std::vector<char>().swap(record_);
}

bool EntryStore::file_holds_records() {
    std::uint64_t size = 0;
    return file_size(file_, size) && size >= file_end_;
}

bool EntryStore::write_entry(int n, std::string_view text) {
    if (n < 0 || n >= max_entries) return false;
    if (n < memory_entries) {
        memory_[n].assign(text);
    } else {
        if (n > count_ || !file_) return false;
        // Records lie end to end from 96 * 256 = 24576; if entry 96 has 300 bytes it takes 512, so
        // entry 97 starts at 25088.
        const std::uint64_t offset =
            n == memory_entries ? std::uint64_t{memory_entries} * record_size
                                : offset_[n - 1] + blocks_for(length_[n - 1]);
        const std::uint64_t size = blocks_for(text.size());
        // Zero the whole record so no byte of an earlier entry survives in it.
        if (window_.reserve(file_, offset + size, window_limit)) {
            char* record = window_.data() + offset;
            if (!text.empty()) std::memcpy(record, text.data(), text.size());
            std::memset(record + text.size(), 0, size - text.size());
        } else {
            record_.assign(size, '\0');
            if (!text.empty()) std::memcpy(record_.data(), text.data(), text.size());
            if (!write_at(file_, offset, record_.data(), size)) return false;
        }
        offset_[n] = offset;
        length_[n] = text.size();
        file_end_ = std::max(file_end_, offset + size);
        // The next read through the window must compare the file's size with the new end.
        file_checked_ = false;
    }
    if (n >= count_) count_ = n + 1;
    return true;
}

// A view into the window lasts only until a later write_entry, which may move the mapping.
bool EntryStore::read_entry(int n, std::string& buf, std::string_view& text) {
    if (n < 0 || n >= count_) return false;
    if (n < memory_entries) {
        text = memory_[n];
        return true;
    }
    const std::uint64_t size = blocks_for(length_[n]);
    if (offset_[n] + size <= window_.size()) {
        // One size check serves all reads until the next write; touching mapped pages beyond a
        // shortened file would raise SIGBUS, whereas read_at just fails.
        if (!file_checked_) file_checked_ = file_holds_records();
        if (file_checked_) {
            text = std::string_view(window_.data() + offset_[n], length_[n]);
            return true;
        }
    }
    buf.resize(size);
    if (!read_at(file_, offset_[n], buf.data(), size)) return false;
    text = std::string_view(buf.data(), length_[n]);
    return true;
}

}  // namespace kalvio
