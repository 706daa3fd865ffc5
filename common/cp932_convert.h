// Conversions between CP932 and UTF-8 in both directions, as plain computation on
// bytes: the character tables they look up are in cp932_tables.h.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace kalvio {

// What stands in for a character that CP932 cannot hold: "〓".
inline constexpr std::string_view cp932_geta = "\x81\xAC";

// Appends the UTF-8 bytes of one character of the Basic Multilingual Plane.
void append_utf8(char32_t c, std::string& out);

// Appends the CP932 bytes of one Unicode character, or "〓" when it has no code.
void append_cp932(char32_t c, std::string& out);

// Converts a stream of CP932 bytes to UTF-8. A byte that begins no valid CP932
// character becomes one U+FFFD and conversion goes on with the next byte; a lead
// byte at the end of one chunk is completed by the next.
class Cp932ToUtf8 {
public:
    void convert(std::string_view chunk, std::string& out);
    void finish(std::string& out);  // a lead byte still waiting becomes U+FFFD

private:
    int pending_ = -1;
};

// Rewrites valid UTF-8 text in place as CP932, which never takes more bytes; returns
// the new size.
std::size_t utf8_to_cp932_in_place(char* text, std::size_t size);

// Converts UTF-8 fed in pieces cut anywhere to CP932. A byte sequence that is no
// UTF-8 character (the longest part of one that could still have been one) also
// becomes "〓"; conversion goes on with the next byte.
class Utf8ToCp932 {
public:
    void convert(std::string_view chunk, std::string& out);  // appends
    void finish(std::string& out);  // an unfinished sequence becomes "〓"

private:
    void reject(std::string& out);

    int need_ = 0;
    bool pending_ = false;  // a sequence has begun and is not yet complete
    char32_t code_ = 0;
    unsigned char low_ = 0x80, high_ = 0xBF;
};

// A whole UTF-8 text as CP932.
std::string utf8_to_cp932(std::string_view text);

}  // namespace kalvio
