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

namespace kalvio {

class EntryStore {
public:
    static constexpr int memory_entries = 96;
    static constexpr std::size_t record_size = 256;
    // check_entry_limit stops a label before it reaches this many entries.
    static constexpr int max_entries = 4096;

    // The file of records, opened read and write; not owned.
    void attach(std::FILE* file) { file_ = file; }

    // Numbering restarts at 0 for the next label; records are overwritten.
    void clear();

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

    // A copy of the texts of the records written for this label, which the sort
    // fetches again at every comparison. It is read instead of the file while the
    // file is seen to hold every record; otherwise the record is read back.
    static constexpr std::size_t cache_budget = std::size_t{max_entries} * record_size;
    void cache_entry(int n, std::string_view text);
    bool file_holds_records();
    std::vector<char> cache_;  // texts back to back; never grows past its first reserve
    std::vector<std::uint32_t> cache_at_ = std::vector<std::uint32_t>(max_entries);
    int cached_end_ = memory_entries;  // entries memory_entries to cached_end_ - 1 are cached
    std::uint64_t file_end_ = 0;       // end of the last record written for this label
    bool file_checked_ = false;        // the file held every record at the last look
};

}  // namespace kalvio
