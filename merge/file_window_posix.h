// Reading and writing the temporary files at an offset, past stdio, and mapping
// their first bytes into memory.
#pragma once

#include <cstdint>
#include <cstdio>

namespace kalvio {

// Reads or writes exactly `size` bytes at `offset` of an open file, past stdio's
// buffer (one system call, no seek); false on any failure or a short read.
bool read_at(std::FILE* file, std::uint64_t offset, char* bytes, std::size_t size);
bool write_at(std::FILE* file, std::uint64_t offset, const char* bytes, std::size_t size);

// The size of an open file as the system sees it (stdio's buffer not counted).
bool file_size(std::FILE* file, std::uint64_t& size);

// The first bytes of an open file mapped into memory and shared with every other
// reader and writer of the file: what is stored through it is in the file at once,
// without a system call per record.
class FileWindow {
public:
    FileWindow() = default;
    FileWindow(const FileWindow&) = delete;
    FileWindow& operator=(const FileWindow&) = delete;
    ~FileWindow() { release(); }

    // Makes the file at least `size` bytes long, its blocks allocated so that a full
    // disk shows here and never as a fault on a later store, and maps at least that
    // much of it. False when the file can't be grown or mapped, or `size` passes
    // `limit`; the window stays as it was.
    bool reserve(std::FILE* file, std::uint64_t size, std::uint64_t limit);

    char* data() const { return data_; }
    std::uint64_t size() const { return file_bytes_; }  // bytes usable through the window

    void release();

private:
    char* data_ = nullptr;
    std::uint64_t mapped_ = 0;      // bytes mapped
    std::uint64_t file_bytes_ = 0;  // bytes of the file allocated and mapped
    int fd_ = -1;
};

}  // namespace kalvio
