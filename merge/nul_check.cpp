#include "merge/nul_check.h"

#include <cerrno>
#include <cstring>
#include <vector>

#include "common/stop_signal.h"

namespace kalvio {

NulCheck check_for_nul(std::FILE* file) {
    if (std::fseek(file, 0, SEEK_SET) != 0) return NulCheck::not_seekable;
    std::vector<char> chunk(64 * 1024);
    NulCheck result = NulCheck::no_nul;
    for (;;) {
        if (stop_pending()) {
            result = NulCheck::stopped;
            break;
        }
        std::size_t got = std::fread(chunk.data(), 1, chunk.size(), file);
        // Whatever follows a 1Ah byte is never read as part of the file.
        const void* mark = std::memchr(chunk.data(), '\x1a', got);
        if (mark) got = static_cast<std::size_t>(static_cast<const char*>(mark) - chunk.data());
        if (std::memchr(chunk.data(), '\0', got)) {
            result = NulCheck::holds_nul;
            break;
        }
        if (mark || got < chunk.size()) {
            if (!mark && std::ferror(file)) result = NulCheck::read_error;
            break;
        }
    }
    const int reason = errno;
    std::clearerr(file);
    if (std::fseek(file, 0, SEEK_SET) != 0) return NulCheck::read_error;
    if (result == NulCheck::read_error) errno = reason;
    return result;
}

}  // namespace kalvio
