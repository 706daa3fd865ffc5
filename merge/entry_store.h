// EntryStore: the entries of the one label being rebuilt, numbered in the order
// they are gathered. The first 96 stay in memory; the rest live as records in
// entry_store_file, so memory stays bounded however large a label grows.
#pragma once

#include <array>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "merge/files_posix.h"
#include "schedule/merge_view.h"

namespace kalvio {

class EntryStore {
public:
    static constexpr int memory_entries = 96;
    static constexpr std::size_t record_size = 256;
    // check_entry_limit stops a label before it reaches this many entries.
    static constexpr int max_entries = label_entry_slots;

    // The file of records, opened read and write; not owned.
    void attach(std::FILE* file) {
        window_.release();
        file_ = file;
    }

    // Numbering restarts at 0 for the next label; records are overwritten.
    void clear();

    // Clears, and gives back the memory the entries held.
    void release();

    // Stores entry n, which must be the next number (or one held in memory). A
    // record in the file is the entry's bytes padded with zeros to whole blocks of
    // record_size, with at least one zero after the text: an entry of up to 255
    // bytes takes one block at n * 256, and a longer one takes as many as it needs.
    // False when the record can't be written.
    bool write_entry(int n, std::string_view text);

    // Entry n's bytes: a view into memory, or into `buf` after reading the record
    // back. False when the record can't be read.
    bool read_entry(int n, std::string& buf, std::string_view& text);

    int count() const { return count_; }

private:
    std::array<std::string, memory_entries> memory_;
    // Where each record in the file starts and how many bytes of text it holds.
    std::vector<std::uint64_t> offset_ = std::vector<std::uint64_t>(max_entries);
    std::vector<std::uint64_t> length_ = std::vector<std::uint64_t>(max_entries);
    std::vector<char> record_;
    std::FILE* file_ = nullptr;
    int count_ = 0;

    // The file's records are stored and read through a window onto the file where
    // it has room: the sort fetches every entry many times, and a system call per
    // record would cost more than the rest of the merge. Reads go through it only
    // while the file is seen to hold every record written for the label.
    static constexpr std::uint64_t window_limit = std::uint64_t{4} << 20;
    FileWindow window_;
    std::uint64_t file_end_ = 0;   // end of the last record written for this label
    bool file_checked_ = false;    // the file held all of them at the last look
    bool file_holds_records();
};

}  // namespace kalvio
