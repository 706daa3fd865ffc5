#include "merge/file_window_posix.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kalvio {

namespace {

// Moves all `size` bytes at `offset` with pread or pwrite, through short transfers
// and interruptions; false on an error or an end of file before them (errno EIO).
template <typename Bytes, typename Transfer>
bool transfer_at(std::FILE* file, std::uint64_t offset, Bytes* bytes, std::size_t size,
                 Transfer transfer) {
    const int fd = fileno(file);
    while (size > 0) {
        const ssize_t n = transfer(fd, bytes, size, static_cast<off_t>(offset));
        if (n < 0 && errno == EINTR) continue;
        if (n == 0) errno = EIO;  // the file ended before the bytes it should hold
        if (n <= 0) return false;
        bytes += n;
        size -= static_cast<std::size_t>(n);
        offset += static_cast<std::uint64_t>(n);
    }
    return true;
}

}  // namespace

bool read_at(std::FILE* file, std::uint64_t offset, char* bytes, std::size_t size) {
    return transfer_at(file, offset, bytes, size, ::pread);
}

bool write_at(std::FILE* file, std::uint64_t offset, const char* bytes, std::size_t size) {
    return transfer_at(file, offset, bytes, size, ::pwrite);
}

bool file_size(std::FILE* file, std::uint64_t& size) {
    struct stat info;
    if (fstat(fileno(file), &info) != 0) return false;
    size = static_cast<std::uint64_t>(info.st_size);
    return true;
}

bool FileWindow::reserve(std::FILE* file, std::uint64_t size, std::uint64_t limit) {
    const int fd = fileno(file);
    if (fd != fd_) release();
    if (size <= file_bytes_) return true;
    if (size > limit) return false;
    // The file grows in steps of 64 KiB, the mapping in steps of 1 MiB; mapped bytes
    // past the file's end are never touched.
    constexpr std::uint64_t grow_step = 64 << 10, map_step = 1 << 20;
    std::uint64_t current = 0;
    if (!file_size(file, current)) return false;
    if (current < size) {
        const std::uint64_t want = std::min(limit, (size + grow_step - 1) / grow_step * grow_step);
        if (const int error = posix_fallocate(fd, static_cast<off_t>(current), static_cast<off_t>(want - current))) {
            errno = error;  // it reports its failure itself, errno untouched
            return false;
        }
        current = want;
    }
    const std::uint64_t usable = std::min(current, limit);
    if (usable > mapped_) {
        const std::uint64_t map_size = (usable + map_step - 1) / map_step * map_step;
        void* p = data_ ? mremap(data_, mapped_, map_size, MREMAP_MAYMOVE)
                        : mmap(nullptr, map_size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
        if (p == MAP_FAILED) return false;
        data_ = static_cast<char*>(p);
        mapped_ = map_size;
    }
    fd_ = fd;
    file_bytes_ = usable;
    return true;
}

void FileWindow::release() {
    if (data_) munmap(data_, mapped_);
    data_ = nullptr;
    mapped_ = file_bytes_ = 0;
    fd_ = -1;
}

}  // namespace kalvio
