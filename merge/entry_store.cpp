#include "merge/entry_store.h"

#include <cstring>

#include "merge/files_posix.h"

namespace kalvio {

namespace {

std::uint64_t blocks_for(std::size_t length) {
    const std::uint64_t size = EntryStore::record_size;
    return (length + 1 + size - 1) / size * size;
}

}  // namespace

bool EntryStore::write_entry(int n, std::string_view text) {
    if (n < 0 || n >= max_entries) return false;
    if (n < memory_entries) {
        memory_[n].assign(text);
    } else {
        if (n > count_ || !file_) return false;
        const std::uint64_t offset =
            n == memory_entries ? std::uint64_t{memory_entries} * record_size
                                : offset_[n - 1] + blocks_for(length_[n - 1]);
        const std::uint64_t size = blocks_for(text.size());
        // Zero the whole record so no byte of an earlier entry survives in it.
        record_.assign(size, '\0');
        if (!text.empty()) std::memcpy(record_.data(), text.data(), text.size());
        if (!write_at(file_, offset, record_.data(), size)) return false;
        offset_[n] = offset;
        length_[n] = text.size();
    }
    if (n >= count_) count_ = n + 1;
    return true;
}

bool EntryStore::read_entry(int n, std::string& buf, std::string_view& text) {
    if (n < 0 || n >= count_) return false;
    if (n < memory_entries) {
        text = memory_[n];
        return true;
    }
    const std::uint64_t size = blocks_for(length_[n]);
    buf.resize(size);
    if (!read_at(file_, offset_[n], buf.data(), size)) return false;
    text = std::string_view(buf.data(), length_[n]);
    return true;
}

}  // namespace kalvio
