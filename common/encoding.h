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
    read_error,    // reading or going back to the start failed, or a signal asked to stop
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
        convert,  // every character to CP932
        keep,     // bytes kept as they are; only the mark goes
    };

    explicit Utf8Input(Mode mode) : mode_(mode) {}

    void decode(std::string_view bytes, std::string& out) override;
    void finish(std::string& out) override;
    void restart() override;

    // The next bytes are not the file's first: no mark is looked for (until restart).
    void past_start() { at_start_ = false; }

private:
    void pass(std::string_view bytes, std::string& out);

    Mode mode_;
    std::string head_;      // the first bytes, until the mark is known to be there or not
    bool at_start_ = true;
    Utf8ToCp932 converter_;
};

// How the viewer reads its data file, decided once per run from the file's bytes:
// converted from UTF-8 when the file is UTF-8, else as it is. While the bytes are
// ASCII either reading is the same, so nothing is decided (and nothing examined) until
// the first byte above 7Fh; from there the rest of the file is read ahead once, beside
// the reader, to see whether all of it is valid UTF-8. A file that can't be read ahead
// (a pipe) is UTF-8 only when it begins with the mark.
class Utf8Choice : public DecoderChoice {
public:
    // `examinable` false: the file stands in for a pipe, whose kind only its mark tells.
    explicit Utf8Choice(std::FILE* file, bool examinable = true) : file_(file), examinable_(examinable) {}

    TextDecoder* choose(std::string_view fresh, bool at_end, std::size_t& from) override;
    bool settled() const override { return settled_; }

    // What the file was found to be, once settled.
    TextKind kind() const { return kind_; }

private:
    // Feeds `scan` the file's bytes from `offset` to its end or its first 1Ah byte,
    // without moving the file. False when they can't be read there.
    bool read_ahead(std::uint64_t offset, TextKindScan& scan);
    bool seekable() const;  // false for a pipe, which can't be read ahead

    std::FILE* file_;
    bool examinable_;
    std::uint64_t offset_ = 0;  // where the next read starts in the file
    bool settled_ = false;
    TextKind kind_ = TextKind::ascii;
    Utf8Input input_{Utf8Input::Mode::convert};
};

}  // namespace kalvio
