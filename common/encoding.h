// Schedules written in UTF-8: telling such a file from a CP932 one, and reading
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

// What a file's bytes hold, as far as the encoding goes.
enum class TextKind {
    ascii,  // no byte above 7Fh and no mark: reads the same in either encoding
    utf8,   // begins with the mark, or is valid UTF-8 holding a multi-byte sequence
    cp932,  // anything else
};

// Classifies a text fed to it in pieces cut anywhere.
class TextKindScan {
public:
    void feed(std::string_view bytes);
    // The kind of everything fed so far, taken as the whole text.
    TextKind result() const;
    // True once no later byte can change the result, so a reader may stop.
    bool settled() const { return marked_ || invalid_; }
    // Whether everything fed so far is valid UTF-8 (a mark included, which is).
    bool valid() const { return !invalid_ && need_ == 0; }
    // Whether the text begins with the mark.
    bool marked() const { return marked_; }

private:
    std::uint64_t fed_ = 0;   // bytes so far
    std::uint64_t mark_matched_ = 0;  // how many first bytes agree with the mark
    bool marked_ = false;
    bool invalid_ = false;
    bool multibyte_ = false;
    int need_ = 0;            // continuation bytes the current sequence still needs
    unsigned char low_ = 0x80, high_ = 0xBF;  // the range of the next continuation byte
};

enum class ScanOutcome {
    done,          // `scan` holds the file; the file stands at its start again
    not_seekable,  // a pipe or the like: nothing was read
    read_error,    // reading or going back to the start failed
};

// Reads `file` from its start up to its end or its first 1Ah byte (where every
// reader of the format stops), then sets it back to its start.
// Reading stops early once `scan` is settled.
ScanOutcome scan_file(std::FILE* file, TextKindScan& scan);

// True when every byte of `text` belongs to a valid UTF-8 sequence.
bool is_valid_utf8(std::string_view text);

// Appends the CP932 bytes of one Unicode character, or "〓" when CP932 has no
// code that reads back as exactly that character.
void append_cp932(char32_t c, std::string& out);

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
// dropped, the rest converted to CP932 or kept as it is.
class Utf8Input : public TextDecoder {
public:
    enum class Mode {
        convert,            // every character to CP932
        convert_if_marked,  // convert when the file begins with the mark, else keep
        keep,               // bytes kept as they are; only the mark goes
    };

    explicit Utf8Input(Mode mode) : mode_(mode) {}

    void decode(std::string_view bytes, std::string& out) override;
    void finish(std::string& out) override;
    void restart() override;

    // After the first bytes: whether the file began with the mark.
    bool marked() const { return marked_; }

private:
    void pass(std::string_view bytes, std::string& out);

    Mode mode_;
    std::string head_;      // the first bytes, until the mark is known to be there or not
    bool at_start_ = true;
    bool marked_ = false;
    bool converting_ = false;
    Utf8ToCp932 converter_;
};

}  // namespace kalvio
