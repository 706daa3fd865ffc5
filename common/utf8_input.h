// Input written in UTF-8: telling a UTF-8 line of a schedule from a CP932 one, and
// reading UTF-8 text as the CP932 text both programs work on.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "common/text_lines.h"

namespace kalvio {

// The byte order mark a UTF-8 file may begin with.
inline constexpr std::string_view utf8_mark = "\xEF\xBB\xBF";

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
    Cp932Lines() { utf8_lines_only = true; }
    std::size_t rewrite(char* line, std::size_t size, bool first_line, bool cut) override;
    bool changed_any() const override { return changed_; }

private:
    bool changed_ = false;
};

}  // namespace kalvio
