/*
 * Scans a file in chunks until a NUL, the end or a stop signal settles the result, then rewinds
 * it.
 */
#include "merge/nul_check.h"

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

}  // namespace kalvio
