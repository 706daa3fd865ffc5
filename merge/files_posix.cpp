#include "merge/files_posix.h"

#include "common/stop_signal.h"

#include <cerrno>
#include <vector>
#include <sys/stat.h>
#include <unistd.h>

namespace kalvio {

bool same_file(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

std::FILE* stream_on(int fd, const char* mode) {
    std::FILE* file = fdopen(fd, mode);
    if (!file) {
        const int err = errno;
        ::close(fd);
        errno = err;
    }
    return file;
}

void remove_if_there(const std::string& path) {
    if (!path.empty()) unlink(path.c_str());
}

bool copy_input(std::FILE* from, std::FILE* copy, std::uint64_t limit) {
    std::vector<char> bytes(64 << 10);
    std::uint64_t kept = 0;
    bool after_mark = false;
    for (;;) {
        if (stop_pending()) {
            errno = EINTR;
            return false;
        }
        const std::size_t n = std::fread(bytes.data(), 1, bytes.size(), from);
        if (n > limit - kept) {
            errno = EFBIG;
            return false;
        }
        kept += n;
        if (n > 0 && std::fwrite(bytes.data(), 1, n, copy) != n) return false;
        // Once the verdict on the text is in, nothing more can change it.
        bool settled = false;
        for (std::size_t i = 0; i < n && !settled; ++i) {
            const char c = bytes[i];
            if (after_mark) {
                settled = c != '\r' && c != '\n' && c != '\x1a';
            } else if (c == '\x1a') {
                after_mark = true;
            } else {
                settled = c == '\0';
            }
        }
        if (settled) break;
        if (n < bytes.size()) {
            if (std::ferror(from)) {
                if (errno == 0) errno = EIO;
                return false;
            }
            if (std::feof(from)) break;
        }
    }
    return std::fflush(copy) == 0 && std::fseek(copy, 0, SEEK_SET) == 0;
}

bool names_special_file(const std::string& path) {
    struct stat info;
    return stat(path.c_str(), &info) == 0 && !S_ISREG(info.st_mode) && !S_ISDIR(info.st_mode);
}

bool same_existing_file(const std::string& a, const std::string& b) {
    struct stat info_a, info_b;
    return stat(a.c_str(), &info_a) == 0 && stat(b.c_str(), &info_b) == 0 && same_file(info_a, info_b);
}

}  // namespace kalvio
