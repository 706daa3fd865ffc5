#include "common/encoding.h"

#include "common/stop_signal.h"

#include <algorithm>
#include <cstring>

namespace kalvio {

namespace {

constexpr std::size_t scan_chunk = 64 * 1024;
constexpr char end_of_file_mark = '\x1a';

// The first byte of a UTF-8 sequence: how many continuation bytes follow and the
// range of the first of them (the ranges shut out overlong forms, surrogates and
// values past U+10FFFF); false for a byte that begins none.
bool sequence_start(unsigned char c, int& need, unsigned char& low, unsigned char& high) {
    low = 0x80;
    high = 0xBF;
    if (c >= 0xC2 && c <= 0xDF) {
        need = 1;
    } else if (c >= 0xE0 && c <= 0xEF) {
        need = 2;
        if (c == 0xE0) low = 0xA0;
        if (c == 0xED) high = 0x9F;
    } else if (c >= 0xF0 && c <= 0xF4) {
        need = 3;
        if (c == 0xF0) low = 0x90;
        if (c == 0xF4) high = 0x8F;
    } else {
        return false;
    }
    return true;
}

// Length of the run of bytes below 80h at the start of `p`.
std::size_t ascii_run(const unsigned char* p, std::size_t n) {
    std::size_t i = 0;
    for (; i + 32 <= n; i += 32) {
        std::uint64_t w[4];
        std::memcpy(w, p + i, 32);
        if ((w[0] | w[1] | w[2] | w[3]) & 0x8080808080808080u) break;
    }
    for (; i + 8 <= n; i += 8) {
        std::uint64_t word;
        std::memcpy(&word, p + i, 8);
        if (word & 0x8080808080808080u) break;
    }
    while (i < n && p[i] < 0x80) ++i;
    return i;
}

}  // namespace

void TextKindScan::feed(std::string_view bytes) {
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const std::size_t n = bytes.size();
    for (std::size_t i = 0; i < n && mark_matched_ == fed_ + i && mark_matched_ < utf8_mark.size(); ++i) {
        if (p[i] == static_cast<unsigned char>(utf8_mark[mark_matched_])) ++mark_matched_;
    }
    if (mark_matched_ == utf8_mark.size()) marked_ = true;
    fed_ += n;
    for (std::size_t i = 0; i < n && !invalid_;) {
        if (need_ == 0) {
            i += ascii_run(p + i, n - i);
            if (i == n) break;
            if (!sequence_start(p[i], need_, low_, high_)) {
                invalid_ = true;
                break;
            }
            multibyte_ = true;
            ++i;
            continue;
        }
        if (p[i] < low_ || p[i] > high_) {
            invalid_ = true;
            break;
        }
        low_ = 0x80;
        high_ = 0xBF;
        --need_;
        ++i;
    }
}

TextKind TextKindScan::result() const {
    if (marked_) return TextKind::utf8;
    if (invalid_ || need_ != 0) return TextKind::cp932;
    return multibyte_ ? TextKind::utf8 : TextKind::ascii;
}

ScanOutcome scan_file(std::FILE* file, TextKindScan& scan) {
    // A pipe can't be read twice; finding that out reads nothing.
    if (std::fseek(file, 0, SEEK_SET) != 0) return ScanOutcome::not_seekable;
    std::string chunk(scan_chunk, '\0');
    bool failed = false;
    while (!scan.settled()) {
        // The file may have no end (a device): a signal that asks to stop ends the look.
        if (stop_pending()) {
            failed = true;
            break;
        }
        std::size_t got = std::fread(chunk.data(), 1, chunk.size(), file);
        const void* mark = std::memchr(chunk.data(), end_of_file_mark, got);
        if (mark) got = static_cast<std::size_t>(static_cast<const char*>(mark) - chunk.data());
        scan.feed(std::string_view(chunk.data(), got));
        if (mark || got < chunk.size()) {
            failed = !mark && std::ferror(file);
            break;
        }
    }
    std::clearerr(file);
    if (std::fseek(file, 0, SEEK_SET) != 0 || failed) return ScanOutcome::read_error;
    return ScanOutcome::done;
}

bool is_valid_utf8(std::string_view text) {
    TextKindScan scan;
    scan.feed(text);
    return scan.valid();
}

void Utf8ToCp932::reject(std::string& out) {
    out += cp932_geta;
    pending_ = false;
    need_ = 0;
}

void Utf8ToCp932::convert(std::string_view chunk, std::string& out) {
    const auto* p = reinterpret_cast<const unsigned char*>(chunk.data());
    const std::size_t n = chunk.size();
    for (std::size_t i = 0; i < n;) {
        if (!pending_) {
            const std::size_t run = ascii_run(p + i, n - i);
            out.append(chunk.data() + i, run);
            i += run;
            if (i == n) break;
            const unsigned char c = p[i++];
            if (!sequence_start(c, need_, low_, high_)) {
                out += cp932_geta;
                continue;
            }
            pending_ = true;
            code_ = c & (need_ == 1 ? 0x1F : need_ == 2 ? 0x0F : 0x07);
            continue;
        }
        const unsigned char c = p[i];
        if (c < low_ || c > high_) {
            reject(out);  // `c` starts afresh
            continue;
        }
        ++i;
        code_ = (code_ << 6) | (c & 0x3F);
        low_ = 0x80;
        high_ = 0xBF;
        if (--need_ == 0) {
            pending_ = false;
            append_cp932(code_, out);
        }
    }
}

void Utf8ToCp932::finish(std::string& out) {
    if (pending_) reject(out);
}

std::string utf8_to_cp932(std::string_view text) {
    std::string out;
    Utf8ToCp932 converter;
    converter.convert(text, out);
    converter.finish(out);
    return out;
}

std::string locale_text(std::string_view value, bool utf8_locale) {
    if (utf8_locale && is_valid_utf8(value)) return utf8_to_cp932(value);
    return std::string(value);
}

void Utf8Input::restart() {
    head_.clear();
    at_start_ = true;
    converter_ = Utf8ToCp932();
}

void Utf8Input::pass(std::string_view bytes, std::string& out) {
    if (mode_ == Mode::convert) {
        converter_.convert(bytes, out);
    } else {
        out += bytes;
    }
}

void Utf8Input::decode(std::string_view bytes, std::string& out) {
    if (!at_start_) {
        pass(bytes, out);
        return;
    }
    // Hold the first bytes until they show whether the mark is there.
    const std::size_t take = std::min(bytes.size(), utf8_mark.size() - head_.size());
    head_.append(bytes.substr(0, take));
    bytes.remove_prefix(take);
    if (head_.size() < utf8_mark.size() && utf8_mark.starts_with(head_)) return;
    at_start_ = false;
    if (head_ != utf8_mark) pass(head_, out);
    head_.clear();
    pass(bytes, out);
}

void Utf8Input::finish(std::string& out) {
    if (at_start_) {
        // A file shorter than the mark: its bytes are no mark.
        at_start_ = false;
        pass(head_, out);
        head_.clear();
    }
    if (mode_ == Mode::convert) converter_.finish(out);
}

TextDecoder* Utf8Choice::choose(std::string_view fresh, bool at_end, std::size_t& from) {
    const auto* p = reinterpret_cast<const unsigned char*>(fresh.data());
    const std::size_t high = ascii_run(p, fresh.size());
    const std::uint64_t start = offset_;
    offset_ += fresh.size();
    if (high == fresh.size()) {
        settled_ = at_end;  // all ASCII so far; at the end the file is ASCII
        return nullptr;
    }
    settled_ = true;
    TextKindScan scan;
    // Every byte before `high` is ASCII. Only the file's first bytes can be the mark.
    if (start + high > 0) scan.feed(" ");
    scan.feed(fresh.substr(high));
    if (!seekable() || (!at_end && !scan.settled() && !read_ahead(offset_, scan))) {
        // The rest can't be examined: the mark alone tells, however long the input.
        kind_ = scan.marked() ? TextKind::utf8 : TextKind::cp932;
    } else {
        kind_ = scan.result();
    }
    if (kind_ != TextKind::utf8) return nullptr;
    input_.restart();
    if (start + high > 0) input_.past_start();
    from = high;
    return &input_;
}

}  // namespace kalvio
