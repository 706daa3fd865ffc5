#include "common/input_posix.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "common/text_lines.h"

namespace kalvio {

std::FILE* open_for_reading(const std::string& path) {
    std::FILE* file = std::fopen(path.c_str(), "r");
    if (!file) return nullptr;
    struct stat info;
    if (fstat(fileno(file), &info) != 0 || S_ISDIR(info.st_mode)) {
        const int reason = S_ISDIR(info.st_mode) ? EISDIR : errno;
        std::fclose(file);
        errno = reason;
        return nullptr;
    }
    return file;
}

bool is_regular_file(std::FILE* file) {
    struct stat info;
    const int fd = fileno(file);
    return fd < 0 || (fstat(fd, &info) == 0 && S_ISREG(info.st_mode));
}

std::FILE* rewindable_input(std::FILE* file, bool& copied, std::uint64_t limit) {
    copied = false;
    // Only a regular file is read as a file: a device that seeks (/dev/zero) may still
    // never end.
    if (is_regular_file(file)) return file;
    // Unnamed from the start (or named only for a moment where the system can't do
    // without), so nothing is left behind and no one else can open it.
    std::FILE* copy = std::tmpfile();
    std::vector<char> bytes(text_chunk_size);
    bool ok = copy != nullptr;
    int reason = ok ? 0 : errno;
    std::uint64_t kept = 0;
    while (ok) {
        // Nothing after a 1Ah byte is ever read, and the input may go on for ever.
        const TextChunk chunk = read_text_chunk(file, bytes.data(), bytes.size());
        if (chunk.size > limit - kept) {
            ok = false;
            reason = EFBIG;
            break;
        }
        kept += chunk.size;
        if (chunk.size > 0 && std::fwrite(bytes.data(), 1, chunk.size, copy) != chunk.size) ok = false;
        if (chunk.last) {
            if (chunk.failed) ok = false;
            break;
        }
    }
    if (!ok && reason == 0) reason = errno;
    std::fclose(file);
    if (ok && (std::fflush(copy) != 0 || std::fseek(copy, 0, SEEK_SET) != 0)) {
        ok = false;
        reason = errno;
    }
    if (!ok) {
        if (copy) std::fclose(copy);
        errno = reason;  // the caller reports why
        return nullptr;
    }
    copied = true;
    return copy;
}

FileStamp file_stamp(std::FILE* file) {
    const int fd = fileno(file);
    struct stat info;
    if (fd < 0 || fstat(fd, &info) != 0) return {};
    return {info.st_size, info.st_mtim.tv_sec, info.st_mtim.tv_nsec, info.st_ctim.tv_sec, info.st_ctim.tv_nsec};
}

}  // namespace kalvio
