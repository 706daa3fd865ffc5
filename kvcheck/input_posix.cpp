#include "kvcheck/input_posix.h"

#include <sys/types.h>

#include <cerrno>
#include <vector>

#include "common/input_posix.h"
#include "common/text_lines.h"
#include "schedule/data_file.h"

namespace kalvio::check {

namespace {

// Finds the line of a 1Ah byte that text follows, fed the file's bytes in order.
class EarlyEnd {
public:
    // False once the answer is known and no byte more can change it.
    bool feed(const char* bytes, std::size_t size) {
        for (std::size_t i = 0; i < size; ++i) {
            const char c = bytes[i];
            if (mark_line_ == 0) {
                if (c == '\n') ++line_;
                if (c == end_of_file_mark) mark_line_ = line_;
            } else if (c != '\r' && c != '\n' && c != end_of_file_mark && c != ' ' && c != '\t') {
                text_after_ = true;
                return false;
            }
        }
        return true;
    }
    bool marked() const { return mark_line_ != 0; }
    std::uint64_t early_end_line() const { return text_after_ ? mark_line_ : 0; }

private:
    std::uint64_t line_ = 1, mark_line_ = 0;
    bool text_after_ = false;
};

bool scan_in_place(std::FILE* file, CheckInput& input) {
    const off_t start = ftello(file);
    if (start < 0) return false;
    std::vector<char> buf(text_chunk_size);
    EarlyEnd scan;
    std::size_t got;
    while ((got = std::fread(buf.data(), 1, buf.size(), file)) > 0 && scan.feed(buf.data(), got)) {
    }
    const bool failed = std::ferror(file) != 0;
    const int reason = errno;
    std::clearerr(file);
    if (failed || fseeko(file, start, SEEK_SET) != 0) {
        if (failed) errno = reason;
        return false;
    }
    input.file = file;
    input.early_end_line = scan.early_end_line();
    return true;
}

bool copy_input(std::FILE* file, CheckInput& input) {
    std::FILE* copy = std::tmpfile();
    if (!copy) return false;
    std::vector<char> buf(text_chunk_size);
    EarlyEnd scan;
    std::uint64_t read = 0;
    bool more = true;
    int reason = 0;
    while (more) {
        const std::size_t got = std::fread(buf.data(), 1, buf.size(), file);
        if (got < buf.size() && std::ferror(file)) reason = errno != 0 ? errno : EIO;
        read += got;
        if (read > largest_pipe_kept) {
            reason = EFBIG;
            break;
        }
        // Nothing after the 1Ah byte is read as text; what follows it only tells
        // whether it ends the file early.
        if (!scan.marked()) {
            const std::size_t text = text_before_mark(buf.data(), got);
            if (text > 0 && std::fwrite(buf.data(), 1, text, copy) != text) reason = errno != 0 ? errno : EIO;
        }
        more = scan.feed(buf.data(), got) && got == buf.size() && reason == 0;
    }
    if (reason == 0 && (std::fflush(copy) != 0 || std::fseek(copy, 0, SEEK_SET) != 0)) reason = errno;
    if (reason != 0) {
        std::fclose(copy);
        errno = reason;
        return false;
    }
    input.file = copy;
    input.copied = true;
    input.early_end_line = scan.early_end_line();
    return true;
}

}  // namespace

bool prepare_input(std::FILE* file, CheckInput& input) {
    input = {};
    errno = 0;
    return is_regular_file(file) ? scan_in_place(file, input) : copy_input(file, input);
}

}  // namespace kalvio::check
