/*
 * Decides whether text is UTF-8 or CP932 and turns the UTF-8 into CP932. Cp932Lines judges one
 * line at a time through line_encoding, which counts the characters a UTF-8 reading gives and
 * falls back on is_cp932_text when the counts don't settle it. Utf8Input converts nothing: it only
 * strips the mark, holding state between reads until restart.
 */
#include "common/utf8_input.h"

#include <algorithm>
#include <cstring>

#include "common/cp932_convert.h"
#include "common/cp932_tables.h"
#include "common/utf8_sequences.h"

namespace kalvio {

namespace {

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
            // With E3 81 at the end, E3 is met at back = 2 and needs 2 more bytes, so 2 is
            // returned; after E3 81 82 it is met at back = 3 and the character is whole.
            return sequence_start(c, need, low, high) && static_cast<std::size_t>(need) >= back ? back : 0;
        }
    }
    return 0;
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
        // Characters below U+0100 count for neither side, as pairs of half-width katakana decode
        // to them.
        if (c < 0x100) continue;
        const bool has_code = cp932_code(c) != 0;
        if (c < 0x800) {
            lacking += !has_code;
        } else if (has_code && !(c >= 0xE000 && c <= 0xF8FF)) {
            ++held;
        }
    }
    // A tie, 0 to 0 included, leaves the choice to the CP932 check.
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
        // The test for a lead byte at the end must come before p[i + 1] is read.
        if (user_defined || i + 1 == n || !cp932_pair_exists(c, p[i + 1])) return false;
        i += 2;
    }
    return true;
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
    // The mark may be split over reads: EF alone is held, then BB BF completes it. A first byte of
    // 41h rules it out at once.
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
    // Half a character at the end would fail as UTF-8 and make the whole line count as CP932.
    const std::size_t whole = cut ? size - unfinished_tail(line, size) : size;
    // A CP932 line keeps its tail, hence size and not whole.
    if (line_encoding(std::string_view(line, whole)) != LineEncoding::utf8) return size;
    changed_ = true;
    return utf8_to_cp932_in_place(line, whole);
}

}  // namespace kalvio
