// UTF-8 byte sequences read byte by byte: where one begins, the character it holds,
// and runs of ASCII. Both the conversion to CP932 and the look at which lines are
// UTF-8 go through these; inline, as they run once per byte of a line.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace kalvio {

// The first byte of a UTF-8 sequence: how many continuation bytes follow and the
// range of the first of them (the ranges shut out overlong forms, surrogates and
// values past U+10FFFF); false for a byte that begins none.
inline bool sequence_start(unsigned char c, int& need, unsigned char& low, unsigned char& high) {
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
inline std::size_t utf8_character(const unsigned char* p, std::size_t n, char32_t& c) {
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

// Length of the run of bytes below 80h at the start of `p`.
inline std::size_t ascii_run(const unsigned char* p, std::size_t n) {
    std::size_t i = 0;
    for (; i + 32 <= n; i += 32) {
        std::uint64_t w[4];
        std::memcpy(w, p + i, 32);
        if ((w[0] | w[1] | w[2] | w[3]) & 0x8080808080808080u) break;
    }
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    // The first high byte is the lowest high bit of a word; the last bytes are one word
    // that ends at n, less the bytes already looked at. Most lines are a few dozen bytes.
    for (; i + 8 <= n; i += 8) {
        std::uint64_t word;
        std::memcpy(&word, p + i, 8);
        if (const std::uint64_t high = word & 0x8080808080808080u) return i + __builtin_ctzll(high) / 8;
    }
    if (i < n && n >= 8) {
        std::uint64_t word;
        std::memcpy(&word, p + n - 8, 8);
        const std::uint64_t high = (word & 0x8080808080808080u) >> (8 * (8 - (n - i)));
        return high ? i + __builtin_ctzll(high) / 8 : n;
    }
#else
    for (; i + 8 <= n; i += 8) {
        std::uint64_t word;
        std::memcpy(&word, p + i, 8);
        if (word & 0x8080808080808080u) break;
    }
#endif
    while (i < n && p[i] < 0x80) ++i;
    return i;
}

// Whether a UTF-8 character can begin at the first byte of 80h or above in `p`: false
// when there is none, or it is one no UTF-8 sequence begins with (80h-C1h, F5h-FFh),
// as the lead byte of nearly every CP932 line is.
inline bool may_hold_utf8(const unsigned char* p, std::size_t n) {
    const std::size_t i = ascii_run(p, n);
    return i < n && p[i] >= 0xC2 && p[i] <= 0xF4;
}

}  // namespace kalvio
