// Opening input files. Something that opens but can't be read as a file (a
// directory) counts as a file that can't be opened.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

namespace kalvio {

// fopen(path, "r") that refuses directories; nullptr on failure, errno telling why
// (EISDIR for a directory).
std::FILE* open_for_reading(const std::string& path);

// Whether `file` is a regular file, which ends where its size says (a stream without a
// descriptor, in memory, counts as one).
bool is_regular_file(std::FILE* file);

// Anything but a regular file (a pipe, a FIFO, a device such as /dev/zero) is read once, up to
// its end or its first 1Ah byte, into an unnamed temporary file that takes its place
// and can be read again as often as needed; `copied` tells that this happened. Any
// other file is returned as it is. nullptr, with the file closed, when the copy
// can't be made, the file can't be read, or it holds more than `limit` bytes (EFBIG,
// so an endless input fills no disk); errno then tells why.
std::FILE* rewindable_input(std::FILE* file, bool& copied, std::uint64_t limit = UINT64_MAX);

// What a write to a file changes: its size and its modification and change times.
struct FileStamp {
    std::int64_t size = 0;
    std::int64_t modified_sec = 0, modified_nsec = 0, changed_sec = 0, changed_nsec = 0;
    bool operator==(const FileStamp&) const = default;
};

// The stamp of `file` now. A stream without a descriptor (a memory stream), or one
// that can't be asked, has the empty stamp: it changes under no one's hand, or it
// can't be told.
FileStamp file_stamp(std::FILE* file);

}  // namespace kalvio
