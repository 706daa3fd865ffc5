#include "common/text_lines.h"

#include "common/stop_signal.h"

#include <algorithm>
#include <climits>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace kalvio {

namespace {
constexpr std::size_t chunk_size = text_chunk_size;

// How far from `from` the bytes hold no CR other than one right before a LF: there a
// line needs no CR dropped but its last. The last byte stays undecided until the next
// one is read. Sixteen bytes at a time where SSE2 is there (every x86-64).
std::size_t plain_end(const char* b, std::size_t from, std::size_t to) {
    std::size_t i = from;
#if defined(__SSE2__)
    const __m128i cr = _mm_set1_epi8('\r'), lf = _mm_set1_epi8('\n');
    // 64 bytes a step while none is stray; the step that holds one is redone below.
    for (; i + 65 <= to; i += 64) {
        __m128i stray = _mm_setzero_si128();
        for (int k = 0; k < 4; ++k) {
            const __m128i here = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + i + 16 * k));
            const __m128i next = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + i + 16 * k + 1));
            stray = _mm_or_si128(stray, _mm_andnot_si128(_mm_cmpeq_epi8(next, lf), _mm_cmpeq_epi8(here, cr)));
        }
        if (_mm_movemask_epi8(stray) != 0) break;
    }
    for (; i + 17 <= to; i += 16) {
        const __m128i here = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + i));
        const __m128i next = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + i + 1));
        const int stray = _mm_movemask_epi8(
            _mm_andnot_si128(_mm_cmpeq_epi8(next, lf), _mm_cmpeq_epi8(here, cr)));
        if (stray != 0) return i + static_cast<std::size_t>(__builtin_ctz(static_cast<unsigned>(stray)));
    }
#endif
    for (; i + 1 < to; ++i) {
        if (b[i] == '\r' && b[i + 1] != '\n') return i;
    }
    return i;
}
}  // namespace

bool LineReader::fill() { return fill_bytes(); }

bool LineReader::extend_plain(std::size_t stop) {
    // Further ahead as lines follow each other, so that a read of every line asks
    // seldom, and one of lines here and there (seek_line) looks at none between them.
    plain_end_ = plain_end(buf_.data(), std::max(plain_end_, begin_), std::min(end_, stop + 2 + plain_ahead_));
    plain_ahead_ = std::min<std::size_t>(2 * plain_ahead_ + 64, 8192);
    return stop < plain_end_;
}

bool LineReader::fill_bytes() {
    if (at_end_) return false;
    // A line may never end (an endless input): a signal that asks to stop is looked
    // at on every read, and the line fails.
    if (stop_pending()) {
        failed_ = at_end_ = true;
        return false;
    }
    if (begin_ > 0) {
        std::memmove(buf_.data(), buf_.data() + begin_, end_ - begin_);
        buf_offset_ += begin_;
        end_ -= begin_;
        plain_end_ = plain_end_ > begin_ ? plain_end_ - begin_ : 0;
        begin_ = 0;
    }
    if (decoder_) return fill_decoded();
    // One spare byte stays free so a final line without a line feed can be terminated.
    if (buf_.size() < end_ + chunk_size + 1) buf_.resize(end_ + chunk_size + 1);
    const std::size_t got = read_chunk(buf_.data() + end_);
    end_ += got;
    return got > 0;
}

TextChunk read_text_chunk(std::FILE* file, char* into, std::size_t size) {
    TextChunk chunk;
    chunk.size = std::fread(into, 1, size, file);
    if (chunk.size < size) {
        chunk.failed = std::ferror(file) != 0;
        chunk.last = true;
    }
    if (const std::size_t text = text_before_mark(into, chunk.size); text < chunk.size) {
        chunk.size = text;
        chunk.last = chunk.at_mark = true;
    }
    return chunk;
}

std::size_t LineReader::read_chunk(char* into) {
    const TextChunk chunk = read_text_chunk(file_, into, chunk_size);
    if (chunk.failed) failed_ = true;
    if (chunk.last) at_end_ = true;
    return chunk.size;
}

// The decoder sees each read whole, so a file taken as it is pays nothing per line.
bool LineReader::fill_decoded() {
    if (raw_.size() < chunk_size) raw_.resize(chunk_size);
    const std::size_t got = read_chunk(raw_.data());
    decoded_.clear();
    decoder_->decode(std::string_view(raw_.data(), got), decoded_);
    if (at_end_) decoder_->finish(decoded_);
    buf_.resize(end_ + decoded_.size() + 1);
    if (!decoded_.empty()) std::memcpy(buf_.data() + end_, decoded_.data(), decoded_.size());
    end_ += decoded_.size();
    buf_[end_] = '\0';  // the spare byte
    return !decoded_.empty() || !at_end_;
}

LineReader::Status LineReader::next_line(std::string_view& line) {
    std::size_t scanned = begin_;
    // Bytes past the bound go, and with them the tie of buffer positions to offsets.
    const std::uint64_t offset = buf_offset_ + begin_;
    for (;;) {
        char* base = buf_.data();
        if (const void* nl = std::memchr(base + scanned, '\n', end_ - scanned)) {
            std::size_t stop = static_cast<std::size_t>(static_cast<const char*>(nl) - base);
            if (stop - begin_ > max_line_) {
                stop = drop_past_bound(stop);
                line_cut_ = true;
            }
            char* first = base + begin_;
            char* last = base + stop;
            // Drop CRs in place. In plain bytes only the one before the line feed can
            // be there; elsewhere every CR is looked for.
            char* out = nullptr;
            if (stop > plain_end_) extend_plain(stop);
            if (stop <= plain_end_) {
                if (last != first && last[-1] == '\r') --last;
            } else {
                out = static_cast<char*>(std::memchr(first, '\r', stop - begin_));
            }
            if (out) {
                for (char* in = out; in != last; ++in) {
                    if (*in != '\r') *out++ = *in;
                }
                last = out;
            }
            *last = '\0';
            line = std::string_view(first, static_cast<std::size_t>(last - first));
            line_offset_ = offset;
            begin_ = stop + 1;
            return Status::line;
        }
        std::size_t kept = end_ - begin_;
        if (kept > max_line_) {
            // None of these bytes is a line feed: what lies past the bound goes now.
            line_cut_ = true;
            kept = max_line_;
            buf_offset_ += end_ - (begin_ + kept);
            end_ = begin_ + kept;
            plain_end_ = std::min(plain_end_, begin_);
        }
        if (!fill()) {
            if (failed_) return Status::error;
            if (end_ == begin_) {
                pass_ended_ = true;
                return Status::end;
            }
            // A last line without a line feed: terminate it as if one followed.
            if (buf_.size() < end_ + 1) buf_.resize(end_ + 1);
            buf_[end_] = '\n';
            ++end_;
            scanned = end_ - 1;
            continue;
        }
        scanned = begin_ + kept;
    }
}

void LineReader::apply_filter(std::string_view& line) {
    char* text = buf_.data() + (line.data() - buf_.data());
    const std::size_t size = filter_->rewrite(text, line.size(), first_line_, line_cut_);
    text[size] = '\0';
    line = std::string_view(text, size);
}

std::size_t LineReader::drop_past_bound(std::size_t stop) {
    const std::size_t bound = begin_ + max_line_;
    char* base = buf_.data();
    std::memmove(base + bound, base + stop, end_ - stop);
    buf_offset_ += stop - bound;
    end_ -= stop - bound;
    // Whether the kept bytes are plain is looked at again.
    plain_end_ = std::min(plain_end_, begin_);
    return bound;
}

bool LineReader::rewind() {
    buf_offset_ = 0;
    // The file reads the same every time, so a pass that changed nothing tells that
    // no pass will.
    if (filter_ && pass_ended_ && !passed_over_ && !filter_->changed_any()) filter_ = nullptr;
    pass_ended_ = line_cut_ = passed_over_ = false;
    first_line_ = true;
    begin_ = end_ = plain_end_ = 0;
    lf_block_ = 0 - lf_block_size;
    lf_bits_ = 0;
    at_end_ = failed_ = false;
    std::clearerr(file_);
    if (decoder_) decoder_->restart();
    return std::fseek(file_, 0, SEEK_SET) == 0;
}

bool LineReader::seek_line(std::uint64_t offset) {
    lf_bits_ = 0;
    plain_ahead_ = 0;
    first_line_ = offset == 0;
    line_cut_ = false;
    // A pass that passed lines over says nothing of them.
    if (offset != buf_offset_ + begin_) passed_over_ = true;
    if (offset >= buf_offset_ + begin_ && offset <= buf_offset_ + end_) {
        // Read already: the bytes from the end of the last line on are as read.
        begin_ = static_cast<std::size_t>(offset - buf_offset_);
        lf_block_ = begin_ - lf_block_size;
        return true;
    }
    begin_ = end_ = plain_end_ = 0;
    lf_block_ = 0 - lf_block_size;
    buf_offset_ = offset;
    at_end_ = failed_ = false;
    std::clearerr(file_);
    if (offset > static_cast<std::uint64_t>(LONG_MAX) ||
        std::fseek(file_, static_cast<long>(offset), SEEK_SET) != 0) {
        failed_ = at_end_ = true;
        return false;
    }
    return true;
}

}  // namespace kalvio
