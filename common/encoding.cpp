#include "common/encoding.h"

#include <algorithm>
#include <cstring>

#include "common/output_posix.h"

namespace kalvio {

namespace {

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

// The UTF-8 character at the start of `p` (n > 0 bytes): its length and value, or 0
// when the bytes there are no UTF-8 character.
std::size_t utf8_character(const unsigned char* p, std::size_t n, char32_t& c) {
    if (p[0] < 0x80) {
        c = p[0];
        return 1;
    }
    int need;
    unsigned char low, high;
    if (!sequence_start(p[0], need, low, high) || n <= static_cast<std::size_t>(need)) return 0;
    c = p[0] & (need == 1 ? 0x1F : need == 2 ? 0x0F : 0x07);
    for (int k = 1; k <= need; ++k) {
        if (p[k] < low || p[k] > high) return 0;
        c = (c << 6) | (p[k] & 0x3F);
        low = 0x80;
        high = 0xBF;
    }
    return static_cast<std::size_t>(need) + 1;
}

// How many bytes at the end of `text` begin a UTF-8 character that the end cuts short
// (at most three), or 0.
std::size_t unfinished_tail(const char* text, std::size_t size) {
    const auto* p = reinterpret_cast<const unsigned char*>(text);
    for (std::size_t back = 1; back <= 3 && back <= size; ++back) {
        const unsigned char c = p[size - back];
        if (c < 0x80) return 0;
        if (c >= 0xC0) {
            int need;
            unsigned char low, high;
            return sequence_start(c, need, low, high) && static_cast<std::size_t>(need) >= back ? back : 0;
        }
    }
    return 0;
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

bool is_valid_utf8(std::string_view text) {
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    char32_t c;
    for (std::size_t i = 0, n = text.size(); i < n;) {
        const std::size_t length = utf8_character(p + i, n - i, c);
        if (length == 0) return false;
        i += length;
    }
    return true;
}

LineEncoding line_encoding(std::string_view line) {
    const auto* p = reinterpret_cast<const unsigned char*>(line.data());
    const std::size_t n = line.size();
    std::size_t i = ascii_run(p, n);
    if (i == n) return LineEncoding::ascii;
    std::size_t held = 0, lacking = 0;
    char32_t c;
    while (i < n) {
        if (p[i] < 0x80) {
            i += ascii_run(p + i, n - i);
            continue;
        }
        const std::size_t length = utf8_character(p + i, n - i, c);
        if (length == 0) return LineEncoding::cp932;
        i += length;
        if (c < 0x100) continue;
        const bool has_code = cp932_code(c) != 0;
        if (c < 0x800) {
            lacking += !has_code;
        } else if (has_code && !(c >= 0xE000 && c <= 0xF8FF)) {
            ++held;
        }
    }
    return held > lacking || !is_cp932_text(line) ? LineEncoding::utf8 : LineEncoding::cp932;
}

bool is_cp932_text(std::string_view text) {
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    const std::size_t n = text.size();
    for (std::size_t i = 0; i < n;) {
        const unsigned char c = p[i];
        if (c < 0x80 || (c >= 0xA1 && c <= 0xDF)) {
            ++i;
            continue;
        }
        const bool user_defined = c >= 0xF0 && c <= 0xF9;
        if (user_defined || i + 1 == n || !cp932_pair_exists(c, p[i + 1])) return false;
        i += 2;
    }
    return true;
}

std::size_t utf8_to_cp932_in_place(char* text, std::size_t size) {
    const auto* p = reinterpret_cast<const unsigned char*>(text);
    char* out = text;
    char32_t c;
    // Every character takes at least as many bytes in UTF-8 as in CP932 ("〓" included),
    // so the bytes written never pass the bytes still to read.
    for (std::size_t i = 0; i < size;) {
        if (p[i] < 0x80) {
            *out++ = text[i++];
            continue;
        }
        const std::size_t length = utf8_character(p + i, size - i, c);
        if (length == 0) {  // not expected of valid text; kept safe all the same
            *out++ = text[i++];
            continue;
        }
        i += length;
        const std::uint16_t code = cp932_code(c);
        if (code == 0) {
            *out++ = cp932_geta[0];
            *out++ = cp932_geta[1];
        } else if (code < 0x100) {
            *out++ = static_cast<char>(code);
        } else {
            *out++ = static_cast<char>(code >> 8);
            *out++ = static_cast<char>(code & 0xFF);
        }
    }
    return static_cast<std::size_t>(out - text);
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
}

void Utf8Input::decode(std::string_view bytes, std::string& out) {
    if (!at_start_) {
        out += bytes;
        return;
    }
    // Hold the first bytes until they show whether the mark is there.
    const std::size_t take = std::min(bytes.size(), utf8_mark.size() - head_.size());
    head_.append(bytes.substr(0, take));
    bytes.remove_prefix(take);
    if (head_.size() < utf8_mark.size() && utf8_mark.starts_with(head_)) return;
    at_start_ = false;
    if (head_ != utf8_mark) out += head_;
    head_.clear();
    out += bytes;
}

void Utf8Input::finish(std::string& out) {
    if (at_start_) {
        // A file shorter than the mark: its bytes are no mark.
        at_start_ = false;
        out += head_;
        head_.clear();
    }
}

std::size_t Cp932Lines::rewrite(char* line, std::size_t size, bool first_line, bool cut) {
    if (first_line && std::string_view(line, size).starts_with(utf8_mark)) {
        size -= utf8_mark.size();
        std::memmove(line, line + utf8_mark.size(), size);
        changed_ = true;
    }
    const std::size_t whole = cut ? size - unfinished_tail(line, size) : size;
    if (line_encoding(std::string_view(line, whole)) != LineEncoding::utf8) return size;
    changed_ = true;
    return utf8_to_cp932_in_place(line, whole);
}

}  // namespace kalvio
