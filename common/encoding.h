// Schedules written in UTF-8: telling a UTF-8 line from a CP932 one, and reading
// UTF-8 text as the CP932 text both programs work on.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include "common/text_lines.h"

namespace kalvio {

// The byte order mark a UTF-8 file may begin with.
inline constexpr std::string_view utf8_mark = "\xEF\xBB\xBF";

// What stands in for a character that CP932 cannot hold: "〓".
inline constexpr std::string_view cp932_geta = "\x81\xAC";

// What one line holds, as far as the encoding goes.
enum class LineEncoding {
    ascii,  // no byte above 7Fh: reads the same in either encoding
    utf8,   // UTF-8 by the rule of line_encoding
    cp932,  // anything else
};

// How a line of a schedule is read, the same in both programs. A line is UTF-8 when
// it is valid UTF-8 holding a character beyond ASCII and either
//   - it is no CP932 text: a byte begins no CP932 character, or a double-byte code is
//     one that CP932 leaves unassigned or gives to user-defined characters, or
//   - read as UTF-8, it holds more characters from U+0800 up that CP932 has (kana,
//     kanji, full-width forms; the private use area aside) than characters from
//     U+0100 to U+07FF that it lacks.
// Every other line with a byte above 7Fh is CP932. CP932 text is valid UTF-8 only by
// chance, mostly where half-width katakana stand in pairs (ﾃｽ is U+00FD): such a line
// holds nothing but characters below U+0800 and stays CP932, and where a kanji joins
// in, what it decodes to is mostly what CP932 lacks.
LineEncoding line_encoding(std::string_view line);

// True when `text` is CP932 text as line_encoding takes it: ASCII, half-width katakana
// and assigned double-byte codes outside the user-defined area.
bool is_cp932_text(std::string_view text);

// True when every byte of `text` belongs to a valid UTF-8 sequence.
bool is_valid_utf8(std::string_view text);

// The CP932 code of `c`: the byte itself below 100h, lead << 8 | trail for a
// double-byte character, or 0 when CP932 has none (U+0000 aside). A character has a
// code when that code reads back as exactly it, and the characters that Unicode holds
// twice for one CP932 character have it in both forms: U+301C and U+FF5E (8160h),
// U+2016 and U+2225 (8161h), U+2212 and U+FF0D (817Ch), U+00A2 and U+FFE0 (8191h),
// U+00A3 and U+FFE1 (8192h), U+00AC and U+FFE2 (81CAh), U+2014 and U+2015 (815Ch).
std::uint16_t cp932_code(char32_t c);

// Appends the CP932 bytes of one Unicode character, or "〓" when it has no code.
void append_cp932(char32_t c, std::string& out);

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

// A value from the environment or the command line as the programs take it: in a
// UTF-8 locale a valid UTF-8 value is converted to CP932; any other value is
// taken as bytes.
std::string locale_text(std::string_view value, bool utf8_locale);

// The input side of a UTF-8 file for LineReader: a mark at the file's start is
// dropped, every other byte kept as it is.
class Utf8Input : public TextDecoder {
public:
    void decode(std::string_view bytes, std::string& out) override;
    void finish(std::string& out) override;
    void restart() override;

private:
    std::string head_;      // the first bytes, until the mark is known to be there or not
    bool at_start_ = true;
};

// The viewer's reading of its data file: each line decided on its own by
// line_encoding, a UTF-8 line converted to CP932 and every other line kept; the mark at
// the start of the file is dropped first. Nothing is read ahead, so a pipe reads as a file does.
// A line cut at the reader's bound is judged without the part of a character the cut
// left at its end, which a UTF-8 line then loses.
class Cp932Lines : public LineFilter {
public:
    std::size_t rewrite(char* line, std::size_t size, bool first_line, bool cut) override;
    bool changed_any() const override { return changed_; }

private:
    bool changed_ = false;
};

}  // namespace kalvio
