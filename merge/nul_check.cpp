#include "merge/nul_check.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include "common/stop_signal.h"
#include "common/text_lines.h"

namespace kalvio {

NulCheck check_for_nul(std::FILE* file) {
    // This seek doubles as the test for a pipe, before any byte is consumed.
    if (std::fseek(file, 0, SEEK_SET) != 0) return NulCheck::not_seekable;
    std::vector<char> bytes(text_chunk_size);
    NulCheck result = NulCheck::no_nul;
    for (;;) {
        if (stop_pending()) {
            result = NulCheck::stopped;
            break;
        }
        const TextChunk chunk = read_text_chunk(file, bytes.data(), bytes.size());
        // Checked before chunk.failed, so a NUL among the bytes read outranks a read error.
        if (std::memchr(bytes.data(), '\0', chunk.size)) {
            result = NulCheck::holds_nul;
            break;
        }
        if (chunk.last) {
            // Whatever follows a 1Ah byte is never read as part of the file.
            if (!chunk.at_mark && chunk.failed) result = NulCheck::read_error;
            break;
        }
    }
    // Saved because the rewind below may overwrite errno.
    const int reason = errno;
    std::clearerr(file);
    // A failed rewind replaces any result, even holds_nul.
    if (std::fseek(file, 0, SEEK_SET) != 0) return NulCheck::read_error;
    if (result == NulCheck::read_error) errno = reason;
    return result;
}

MarkCheck check_for_early_mark(std::FILE* file, std::uint64_t& line) {
    if (std::fseek(file, 0, SEEK_SET) != 0) return MarkCheck::read_error;
    std::vector<char> bytes(text_chunk_size);
    MarkCheck result = MarkCheck::clean;
    bool after_mark = false;
    line = 1;
    while (result == MarkCheck::clean) {
        if (stop_pending()) {
            result = MarkCheck::stopped;
            break;
        }
        // Raw bytes: the text readers stop at the 1Ah this looks past.
        const std::size_t n = std::fread(bytes.data(), 1, bytes.size(), file);
        const char* at = bytes.data();
        const char* const end = at + n;
        if (!after_mark) {
            const char* mark = static_cast<const char*>(std::memchr(at, '\x1a', n));
            line += static_cast<std::uint64_t>(std::count(at, mark ? mark : end, '\n'));
            if (mark) {
                after_mark = true;
                at = mark;
            }
        }
        if (after_mark && std::any_of(at, end, [](char c) { return c != '\r' && c != '\n' && c != '\x1a'; })) {
            result = MarkCheck::early_mark;
        }
        if (n < bytes.size() && result == MarkCheck::clean) {
            if (std::ferror(file)) result = MarkCheck::read_error;
            break;
        }
    }
    const int reason = errno;
    std::clearerr(file);
    if (std::fseek(file, 0, SEEK_SET) != 0) return MarkCheck::read_error;
    if (result == MarkCheck::read_error) errno = reason;
    return result;
}

}  // namespace kalvio
