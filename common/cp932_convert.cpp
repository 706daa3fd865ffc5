/*
 * Converts text between CP932 and UTF-8 one character at a time, asking the table lookups which
 * codes exist. The two stream converters keep an unfinished character in their members between
 * convert calls, so finish has to follow the last chunk to flush it. They append to the caller's
 * string, while the in-place conversion overwrites its own input. A character that the target
 * encoding lacks doesn't stop a conversion: a substitute is written and reading goes on.
 */
#include "common/cp932_convert.h"

#include <cstdint>

#include "common/cp932_tables.h"
#include "common/sjis.h"
#include "common/utf8_sequences.h"

namespace kalvio {

namespace {

constexpr std::string_view replacement = "\xEF\xBF\xBD";

// One single byte: ASCII as it is, half-width katakana, else no character.
bool single_to_utf8(unsigned char c, std::string& out) {
    if (c < 0x80) {
        out += static_cast<char>(c);
        return true;
    }
    // The 63 codes map in order onto U+FF61 to U+FF9F: B1h is 10h past A1h and gives U+FF71.
    if (c >= 0xA1 && c <= 0xDF) {
        append_utf8(0xFF61 + (c - 0xA1), out);
        return true;
    }
    return false;
}

}  // namespace

// Has no four-byte form, so `c` must not exceed FFFFh. U+3042 takes the last branch and gives E3
// 81 82.
void append_utf8(char32_t c, std::string& out) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

void append_cp932(char32_t c, std::string& out) {
    const std::uint16_t code = cp932_code(c);
    // Code 0 stands for "no code" as well as for U+0000, so `c` itself decides: a real NUL is
    // written as a zero byte.
    if (code < 0x100 && (code != 0 || c == 0)) {
        out += static_cast<char>(code);
        return;
    }
    if (code == 0) {
        out += cp932_geta;
        return;
    }
    out += static_cast<char>(code >> 8);
    out += static_cast<char>(code & 0xFF);
}

void Cp932ToUtf8::convert(std::string_view chunk, std::string& out) {
    for (unsigned char c : chunk) {
        if (pending_ >= 0) {
            unsigned char lead = static_cast<unsigned char>(pending_);
            // Cleared before the pair is tried, because `c` may itself be a lead byte and set it
            // again below.
            pending_ = -1;
            if (cp932_pair_to_utf8(lead, c, out)) continue;
            out += replacement;  // the lead byte alone; `c` starts afresh
        }
        if (is_lead_byte(c)) {
            pending_ = c;
        } else if (!single_to_utf8(c, out)) {
            out += replacement;
        }
    }
}

void Cp932ToUtf8::finish(std::string& out) {
    if (pending_ >= 0) out += replacement;
    pending_ = -1;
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
        // The character is already decoded into `c`, so the writes below may overwrite its own
        // bytes.
        i += length;
        const std::uint16_t code = cp932_code(c);
        // Zero can only mean a missing code here, since NUL was copied as ASCII above.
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
            // The run may have reached the end of the chunk, where no byte is left to read.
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
        // `i` stays put, so the byte is read again as a possible start: E3 41 gives "〓A".
        if (c < low_ || c > high_) {
            reject(out);  // `c` starts afresh
            continue;
        }
        ++i;
        code_ = (code_ << 6) | (c & 0x3F);
        // Only the first continuation byte can have a narrower range.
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

}  // namespace kalvio
