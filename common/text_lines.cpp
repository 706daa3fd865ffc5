#include "common/text_lines.h"

#include <cstring>

namespace kalvio {

namespace {
constexpr std::size_t chunk_size = 64 * 1024;
constexpr char end_of_file_mark = '\x1a';
}  // namespace

bool LineReader::fill() {
    if (at_end_) return false;
    if (begin_ > 0) {
        std::memmove(buf_.data(), buf_.data() + begin_, end_ - begin_);
        end_ -= begin_;
        begin_ = 0;
    }
    if (decoder_) return fill_decoded();
    // One spare byte stays free so a final line without a line feed can be terminated.
    if (buf_.size() < end_ + chunk_size + 1) buf_.resize(end_ + chunk_size + 1);
    const std::size_t got = read_chunk(buf_.data() + end_);
    const std::size_t before = end_;
    if (choice_) {
        apply_choice(got);
    } else {
        end_ += got;
    }
    return end_ > before || (decoder_ && !at_end_);
}

void LineReader::apply_choice(std::size_t got) {
    std::size_t from = got;
    TextDecoder* chosen = choice_->choose(std::string_view(buf_.data() + end_, got), at_end_, from);
    if (choice_->settled()) choice_ = nullptr;
    if (!chosen) {
        end_ += got;
        return;
    }
    // The bytes before `from` stay as they are; the rest goes through the decoder.
    decoder_ = chosen;
    raw_.assign(buf_.data() + end_ + from, got - from);
    buf_.resize(end_ + from);
    decoder_->decode(raw_, buf_);
    if (at_end_) decoder_->finish(buf_);
    end_ = buf_.size();
    buf_.push_back('\0');  // the spare byte
}

std::size_t LineReader::read_chunk(char* into) {
    std::size_t got = std::fread(into, 1, chunk_size, file_);
    if (got < chunk_size) {
        if (std::ferror(file_)) failed_ = true;
        at_end_ = true;
    }
    if (const void* mark = std::memchr(into, end_of_file_mark, got)) {
        got = static_cast<std::size_t>(static_cast<const char*>(mark) - into);
        at_end_ = true;
    }
    return got;
}

// The decoder sees each read whole, so a file taken as it is pays nothing per line.
bool LineReader::fill_decoded() {
    if (raw_.size() < chunk_size) raw_.resize(chunk_size);
    const std::size_t got = read_chunk(raw_.data());
    buf_.resize(end_);
    decoder_->decode(std::string_view(raw_.data(), got), buf_);
    if (at_end_) decoder_->finish(buf_);
    const std::size_t added = buf_.size() - end_;
    end_ = buf_.size();
    buf_.push_back('\0');  // the spare byte
    return added > 0 || !at_end_;
}

LineReader::Status LineReader::next(std::string_view& line) {
    std::size_t scanned = begin_;
    for (;;) {
        char* base = buf_.data();
        if (const void* nl = std::memchr(base + scanned, '\n', end_ - scanned)) {
            std::size_t stop = static_cast<std::size_t>(static_cast<const char*>(nl) - base);
            char* first = base + begin_;
            char* last = base + stop;
            // Drop CRs in place; the common case is one CR right before the line feed.
            char* out = static_cast<char*>(std::memchr(first, '\r', stop - begin_));
            if (out) {
                for (char* in = out; in != last; ++in) {
                    if (*in != '\r') *out++ = *in;
                }
                last = out;
            }
            *last = '\0';
            line = std::string_view(first, static_cast<std::size_t>(last - first));
            begin_ = stop + 1;
            return Status::line;
        }
        std::size_t kept = end_ - begin_;
        if (!fill()) {
            if (failed_) return Status::error;
            if (end_ == begin_) return Status::end;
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

bool LineReader::rewind() {
    begin_ = end_ = 0;
    at_end_ = failed_ = false;
    std::clearerr(file_);
    if (decoder_) decoder_->restart();
    return std::fseek(file_, 0, SEEK_SET) == 0;
}

}  // namespace kalvio
