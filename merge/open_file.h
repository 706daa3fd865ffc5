// OpenFile: the one owner of an open stdio file. A file written is closed with
// close(), whose result tells whether its last bytes reached it; any file still
// open when its owner goes is closed then, its result no longer of use.
#pragma once

#include <cstdio>
#include <utility>

namespace kalvio {

class OpenFile {
public:
    OpenFile() = default;
    explicit OpenFile(std::FILE* file) : file_(file) {}
    OpenFile(OpenFile&& other) noexcept : file_(std::exchange(other.file_, nullptr)) {}
    OpenFile& operator=(OpenFile&& other) noexcept {
        if (this != &other) {
            close();
            file_ = std::exchange(other.file_, nullptr);
        }
        return *this;
    }
    ~OpenFile() { close(); }

    std::FILE* get() const { return file_; }
    explicit operator bool() const { return file_ != nullptr; }

    // Closes the file, if one is open. False when closing failed (errno tells why):
    // for a file written, its buffered bytes may be lost.
    bool close() { return !file_ || std::fclose(std::exchange(file_, nullptr)) == 0; }

private:
    std::FILE* file_ = nullptr;
};

}  // namespace kalvio
