// Shift-JIS (CP932) byte classes and the number rule shared by both programs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace kalvio {

// True for the bytes that are a character by themselves (ASCII graphics and
// half-width katakana); any other byte is taken as the first of a two-byte character.
constexpr bool is_single_byte(unsigned char c) {
    return (c >= 0x20 && c <= 0x7E) || (c >= 0xA1 && c <= 0xDF);
}

constexpr bool is_lead_byte(unsigned char c) {
    return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC);
}

constexpr bool is_trail_byte(unsigned char c) {
    return (c >= 0x40 && c <= 0x7E) || (c >= 0x80 && c <= 0xFC);
}

// Bytes of the character at the start of `text`: two for a lead byte followed by a
// trail byte, else one (none for an empty text). Label keys and the -n list are
// counted in these characters.
constexpr std::size_t character_size(std::string_view text) {
    if (text.empty()) return 0;
    const bool pair = text.size() >= 2 && is_lead_byte(static_cast<unsigned char>(text[0])) &&
                      is_trail_byte(static_cast<unsigned char>(text[1]));
    return pair ? 2 : 1;
}

// Reads a number as the C library's atoi does on a 16-bit machine: blanks and tabs
// skipped, an optional sign, ASCII digits up to the first other byte, no digits 0;
// the value wraps in 16 bits instead of overflowing.
constexpr std::int16_t atoi16(const char* text) {
    const char* p = text;
    while (*p == ' ' || *p == '\t') ++p;
    bool negative = false;
    if (*p == '+' || *p == '-') negative = (*p++ == '-');
    std::uint16_t value = 0;
    for (; *p >= '0' && *p <= '9'; ++p) {
        value = static_cast<std::uint16_t>(value * 10u + static_cast<unsigned>(*p - '0'));
    }
    if (negative) value = static_cast<std::uint16_t>(0u - value);
    return static_cast<std::int16_t>(value);
}

}  // namespace kalvio
