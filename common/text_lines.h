// Reading DOS text files line by line, as both programs do: every CR byte is
// dropped wherever it stands, a 1Ah byte ends the file, and a line is returned
// whole at any length (the line feed is not part of it; the last line needs none).
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "common/utf8_sequences.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace kalvio {

// The byte that ends a text file: neither it nor anything after it is text.
inline constexpr char end_of_file_mark = '\x1a';

// The bytes of `bytes` before the first end_of_file_mark (all when none).
inline std::size_t text_before_mark(const char* bytes, std::size_t size) {
    const void* mark = std::memchr(bytes, end_of_file_mark, size);
    return mark ? static_cast<std::size_t>(static_cast<const char*>(mark) - bytes) : size;
}

// How many bytes a reader of text files asks for at a time.
inline constexpr std::size_t text_chunk_size = 64 * 1024;

// One read of a text file, of at most `size` bytes into `into`. A 1Ah byte ends the
// text: neither it nor anything after it is part of the text.
struct TextChunk {
    std::size_t size = 0;  // bytes of text read
    bool last = false;     // no text follows: the file's end, a 1Ah byte or an error came
    bool at_mark = false;  // a 1Ah byte ended the text
    bool failed = false;   // the read came up short on an error (errno tells why)
};
TextChunk read_text_chunk(std::FILE* file, char* into, std::size_t size);

// Turns the bytes of a file into the text a LineReader splits into lines, one read
// at a time (the 1Ah end already applied); a read may end inside a character.
class TextDecoder {
public:
    virtual ~TextDecoder() = default;
    virtual void decode(std::string_view bytes, std::string& out) = 0;  // appends
    virtual void finish(std::string& out) = 0;  // at the file's end: what is still held
    virtual void restart() = 0;                 // the file is back at its start
};

// Rewrites each line in place before LineReader returns it.
class LineFilter {
public:
    virtual ~LineFilter() = default;
    // `line` holds `size` bytes, CRs dropped; `first_line` tells that it is the file's
    // first, `cut` that it was longer than LineReader::keep_at_most allows and ends
    // where the bound cut it. Returns the line's new size, at most `size`.
    virtual std::size_t rewrite(char* line, std::size_t size, bool first_line, bool cut) = 0;
    // Whether any line of the passes so far came out changed. After a whole pass that
    // changed none, the reader reads the file again without the filter.
    virtual bool changed_any() const = 0;

    // Set when rewrite changes only lines that may hold UTF-8 (may_hold_utf8) and no
    // other state of the filter rests on the others: the reader then returns those
    // as they are without a call, which is most lines of a CP932 file.
    bool utf8_lines_only = false;
};

class LineReader {
public:
    enum class Status { line, end, error };

    explicit LineReader(std::FILE* file) : file_(file) {}

    // The next line. On Status::line, `line` views the line's bytes (NUL bytes
    // included); the byte after its end is a NUL, so line.data() is also a C string
    // that ends at the line's end or at its first NUL. Valid until the next call.
    // Inline for the usual line, whose LF lies in bytes known to need no CR dropped
    // but the one before it: the viewer calls this once per line and listed day.
    Status next(std::string_view& line) {
        const Status status = next_unfiltered(line);
        if (filter_ && status == Status::line) {
            if (!filter_->utf8_lines_only ||
                may_hold_utf8(reinterpret_cast<const unsigned char*>(line.data()), line.size())) {
                apply_filter(line);
            }
            first_line_ = line_cut_ = false;
        }
        return status;
    }

    // Back to the first line. False when the file can't be repositioned.
    bool rewind();

    // Where in the file the line last returned begins. Without a decoder only.
    std::uint64_t line_offset() const { return line_offset_; }

    // The next line is the one that begins at `offset` in the file, at or after the
    // end of the line last returned; a line begins there when line_offset once said
    // so. It reads as it did then. Without a decoder only. False when the file can't
    // be repositioned.
    bool seek_line(std::uint64_t offset);

    std::FILE* file() const { return file_; }

    // Lines are split from what `decoder` makes of the bytes; nullptr (the default)
    // takes the bytes as they are. Set before the first line is read.
    void decode_with(TextDecoder* decoder) { decoder_ = decoder; }

    // Every line goes through `filter` before it is returned, until a whole pass of
    // the file has changed no line: the file is read as it is from then on. Set
    // before the first line is read.
    void filter_with(LineFilter* filter) { filter_ = filter; }

    // Keeps at most the first `bytes` of a line (CRs counted, as read): the rest of it
    // is read and passed over, and the next line begins after its line feed as ever.
    // So memory stays bounded however long a line is.
    void keep_at_most(std::size_t bytes) { max_line_ = bytes; }

private:
    Status next_unfiltered(std::string_view& line) {
        for (;;) {
            if (lf_bits_ != 0) {
                const std::size_t stop = lf_block_ + static_cast<std::size_t>(__builtin_ctzll(lf_bits_));
                if ((stop >= plain_end_ && !extend_plain(stop)) || stop - begin_ > max_line_) break;
                lf_bits_ &= lf_bits_ - 1;
                char* first = buf_.data() + begin_;
                char* last = buf_.data() + stop;
                line_offset_ = buf_offset_ + begin_;
                begin_ = stop + 1;
                if (last != first && last[-1] == '\r') --last;
                *last = '\0';
                line = std::string_view(first, static_cast<std::size_t>(last - first));
                return Status::line;
            }
            // Wraps around on purpose: after a resync the block before begin_ counts as seen.
            const std::size_t block = lf_block_ + lf_block_size;
            if (block + lf_block_size > end_) break;
            lf_block_ = block;
            lf_bits_ = lf_mask(buf_.data() + block);
        }
        const Status status = next_line(line);
        lf_block_ = begin_ - lf_block_size;
        lf_bits_ = 0;
        return status;
    }

    void apply_filter(std::string_view& line);
    // Line feeds are found a block at a time, as bits, rather than by a call per line:
    // most lines are a few dozen bytes.
    static constexpr std::size_t lf_block_size = 64;
    static std::uint64_t lf_mask(const char* block) {
#if defined(__SSE2__)
        const __m128i lf = _mm_set1_epi8('\n');
        std::uint64_t bits = 0;
        for (int i = 0; i < 4; ++i) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(block + 16 * i));
            bits |= static_cast<std::uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, lf))))
                    << (16 * i);
        }
        return bits;
#else
        std::uint64_t bits = 0;
        for (std::size_t i = 0; i < lf_block_size; ++i) {
            bits |= static_cast<std::uint64_t>(block[i] == '\n') << i;
        }
        return bits;
#endif
    }

    bool fill();  // reads more bytes after the kept ones; false at end or error
    // Looks for stray CRs up to a little past the line feed at `stop`; true when the
    // line needs no CR dropped but its last.
    bool extend_plain(std::size_t stop);
    bool fill_bytes();
    Status next_line(std::string_view& line);  // any line, at any place
    // The line from begin_ has its line feed at `stop`, past max_line_: the bytes
    // between the bound and the line feed go. Returns where the line feed now is.
    std::size_t drop_past_bound(std::size_t stop);
    std::size_t read_chunk(char* into);  // fread, the 1Ah end and the error state
    bool fill_decoded();

    // Bytes are read into it before they are looked at, so growing it writes none:
    // memory the file's bytes don't reach is never touched.
    class ReadBuffer {
    public:
        ReadBuffer() = default;
        ReadBuffer(const ReadBuffer&) = delete;
        ReadBuffer& operator=(const ReadBuffer&) = delete;

        char* data() { return data_; }  // never null, as a string's
        std::size_t size() const { return size_; }
        // `size` bytes, the ones it held kept and the rest unset.
        void resize(std::size_t size) {
            if (size > capacity_) {
                const std::size_t capacity = std::max(size, 2 * capacity_);
                std::unique_ptr<char[]> grown(new char[capacity]);
                std::memcpy(grown.get(), data_, size_);
                owned_ = std::move(grown);
                data_ = owned_.get();
                capacity_ = capacity;
            }
            size_ = size;
        }
        char& operator[](std::size_t at) { return data_[at]; }

    private:
        char none_ = '\0';
        std::unique_ptr<char[]> owned_;
        char* data_ = &none_;
        std::size_t size_ = 0, capacity_ = 0;
    };

    std::FILE* file_;
    ReadBuffer buf_;
    std::uint64_t buf_offset_ = 0;  // where in the file buf_[0] would stand, as read
    std::uint64_t line_offset_ = 0;
    std::size_t begin_ = 0;  // first unread byte
    std::size_t end_ = 0;    // one past the last valid byte
    std::size_t plain_end_ = 0;  // from begin_ up to it, every CR stands right before a LF
    std::size_t plain_ahead_ = 0;  // how far past a line feed extend_plain looks
    std::size_t lf_block_ = 0 - lf_block_size;  // start of the block lf_bits_ covers
    std::uint64_t lf_bits_ = 0;  // the block's line feeds at or after begin_
    bool at_end_ = false;    // no more bytes will come (end of file, 1Ah or error)
    bool failed_ = false;
    std::size_t max_line_ = static_cast<std::size_t>(-1);
    TextDecoder* decoder_ = nullptr;
    LineFilter* filter_ = nullptr;
    bool first_line_ = true;  // no line has been returned since the start
    bool pass_ended_ = false;  // the file was read to its end since the start
    bool line_cut_ = false;    // the line being returned was cut at max_line_
    bool passed_over_ = false;  // seek_line left lines unread since the start
    std::string raw_;  // the bytes of one read, while a decoder is set
    std::string decoded_;  // and what the decoder made of them
};

}  // namespace kalvio
