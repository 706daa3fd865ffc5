// Output to a person follows the locale: in a UTF-8 locale the CP932 bytes that the
// programs compose are converted to UTF-8 on their way out; otherwise they pass as
// they are. Escape sequences are ASCII and pass unchanged either way.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

namespace kalvio {

// Sets LC_CTYPE from the environment and tells whether its codeset is UTF-8. When
// the locale can't be set (it is not installed), the first of LC_ALL, LC_CTYPE and
// LANG that is set and not empty decides by its name alone.
bool locale_wants_utf8();

// Whether a locale name names the UTF-8 codeset: ".UTF-8" or ".utf8" in any case,
// before any "@modifier" (xx_XX.UTF-8, ja_JP.utf8@x).
bool names_utf8_codeset(std::string_view locale_name);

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

// Appends the UTF-8 bytes of one character of the Basic Multilingual Plane.
void append_utf8(char32_t c, std::string& out);

// Appends the UTF-8 form of the CP932 character (lead, trail), or returns false
// when the pair is no CP932 character.
bool cp932_pair_to_utf8(unsigned char lead, unsigned char trail, std::string& out);

// Whether (lead, trail) is a CP932 character.
bool cp932_pair_exists(unsigned char lead, unsigned char trail);

// A stream that converts everything written to it and passes it on to `target`,
// which it neither closes nor owns. Closing it flushes the conversion.
std::FILE* open_utf8_stream(std::FILE* target);

// Writes CP932 bytes to a file descriptor, converted when `utf8` is set; retries
// short writes. Used for the console, which bypasses stdio.
bool write_converted(int fd, std::string_view bytes, bool utf8);

}  // namespace kalvio
