// UTF-8 schedules: which files are UTF-8, the conversion to CP932, values from the
// locale, and UTF-8 files read line by line.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <unistd.h>
#include <vector>

#include "common/encoding.h"
#include "common/text_lines.h"
#include "common/weekday_names.h"
#include "util/run_program.h"
#include "util/text.h"

using namespace kalvio;
using kalvio::testing::utf8;

namespace {

// Hex of bytes, so a failing case shows what differs.
std::string hex(const std::string& bytes) {
    static const char digits[] = "0123456789ABCDEF";
    std::string s;
    for (unsigned char c : bytes) {
        if (!s.empty()) s += ' ';
        s += digits[c >> 4];
        s += digits[c & 15];
    }
    return s;
}

const char* kind_name(TextKind kind) {
    switch (kind) {
    case TextKind::ascii: return "ascii";
    case TextKind::utf8: return "utf8";
    case TextKind::cp932: return "cp932";
    }
    return "?";
}

}  // namespace

TEST(TextKind, ByTheWholeText) {
    struct Case { std::string bytes; TextKind kind; };
    const Case cases[] = {
        {"", TextKind::ascii},
        {"3/3,abc\r\n", TextKind::ascii},
        {std::string("a\0b", 3), TextKind::ascii},
        {"\xEF\xBB\xBF", TextKind::utf8},                          // the mark alone
        {"\xEF\xBB\xBF" "3/3,abc", TextKind::utf8},
        {"\xEF\xBB\xBF" "3/3,\x82\xA0", TextKind::utf8},           // the mark decides
        {utf8(u8"3/3,あ"), TextKind::utf8},
        {utf8(u8"@Aしごと\n月,21:00-21:54,ﾄﾞﾗﾏ,8ch\n"), TextKind::utf8},
        {utf8(u8"x😀"), TextKind::utf8},                           // four bytes
        {"3/3,\x82\xA0", TextKind::cp932},                         // あ in CP932
        {"\xB1\xB2\xB3", TextKind::cp932},                         // ｱｲｳ in CP932
        {"abc\xEF\xBB\xBF", TextKind::utf8},                       // a mark later is U+FEFF
        {"a\xEF\xBB", TextKind::cp932},                            // cut short at the end
        {"\xE3\x81" "A", TextKind::cp932},                         // cut short by a letter
        {"\xC0\xAF", TextKind::cp932},                             // overlong '/'
        {"\xE0\x80\xAF", TextKind::cp932},                         // overlong '/'
        {"\xED\xA0\x80", TextKind::cp932},                         // a surrogate
        {"\xF4\x90\x80\x80", TextKind::cp932},                     // past U+10FFFF
        {"\xF5\x80\x80\x80", TextKind::cp932},
        {"\x80", TextKind::cp932},                                 // a lone continuation byte
        {utf8(u8"あ") + "\x82\xA0", TextKind::cp932},              // UTF-8, then CP932
        {"\xC3\xA9", TextKind::utf8},                              // ﾃｩ in CP932 is é in UTF-8
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(hex(c.bytes));
        TextKindScan whole;
        whole.feed(c.bytes);
        EXPECT_STREQ(kind_name(whole.result()), kind_name(c.kind));
        // Fed a byte at a time, the mark and every sequence span the pieces.
        TextKindScan pieces;
        for (char b : c.bytes) pieces.feed(std::string_view(&b, 1));
        EXPECT_STREQ(kind_name(pieces.result()), kind_name(c.kind));
    }
}

TEST(TextKind, MarkBytesAfterTheStartAreNoMark) {
    TextKindScan scan;
    scan.feed("\xEF");
    scan.feed("A\xBB\xBF");  // the mark's last two bytes, but not at the start
    EXPECT_STREQ(kind_name(scan.result()), "cp932");
}

TEST(Utf8ToCp932, Characters) {
    struct Case { std::string in; std::string out; };
    const Case cases[] = {
        {"3/3,abc\r", "3/3,abc\r"},
        {utf8(u8"あ"), "\x82\xA0"},
        {utf8(u8"ソ表"), "\x83\x5C\x95\x5C"},        // trail bytes 5C
        {utf8(u8"ｱｲｳﾞ"), "\xB1\xB2\xB3\xDE"},       // half-width katakana: one byte each
        {utf8(u8"〓"), "\x81\xAC"},
        {utf8(u8"～"), "\x81\x60"},                   // U+FF5E, the code 8160 reads as
        {utf8(u8"①Ⅰⅰ髙"), "\x87\x40\x87\x54\xFA\x40\xFB\xFC"},
        {utf8(u8"￢∵"), "\x81\xCA\x81\xE6"},          // U+FFE2, three codes read as it
        {utf8(u8"¬"), "\x81\xAC"},                   // U+00AC: none does
        {utf8(u8"😀"), "\x81\xAC"},                   // beyond the BMP
        {utf8(u8"€"), "\x81\xAC"},
        {utf8(u8"〜"), "\x81\xAC"},                   // U+301C: 8160 reads back as U+FF5E
        {utf8(u8"¥"), "\x81\xAC"},                    // 5C reads back as '\'
        {utf8(u8"a\uFEFFb"), "a\x81\xAC" "b"},        // a mark inside the text is a character
        {utf8(u8"\u0080"), "\x81\xAC"},
        {std::string("a\0b", 3), std::string("a\0b", 3)},
        {"\xFF" "a", "\x81\xAC" "a"},
        {"\xE3\x81" "A", "\x81\xAC" "A"},             // one mark for the cut sequence
        {"\xE3\x81", "\x81\xAC"},                     // cut by the end of the text
        {"\xC0\xAF", "\x81\xAC\x81\xAC"},             // no sequence starts with C0
        {"\xED\xA0\x80", "\x81\xAC\x81\xAC\x81\xAC"}, // a surrogate: each byte apart
        {"\xF0\x9F\x98" "x", "\x81\xAC" "x"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(hex(c.in));
        EXPECT_EQ(hex(utf8_to_cp932(c.in)), hex(c.out));
        // The same, fed a byte at a time.
        Utf8ToCp932 converter;
        std::string out;
        for (char b : c.in) converter.convert(std::string_view(&b, 1), out);
        converter.finish(out);
        EXPECT_EQ(hex(out), hex(c.out));
    }
}

TEST(LocaleText, ConvertedOnlyWhenValidInAUtf8Locale) {
    struct Case { std::string value; bool utf8_locale; std::string taken; };
    const Case cases[] = {
        {"TARO", true, "TARO"},
        {"\x1b[31mTARO", true, "\x1b[31mTARO"},
        {utf8(u8"放送中"), true, "放送中"},
        {utf8(u8"放送中"), false, utf8(u8"放送中")},     // C locale: bytes
        {"放送中", true, "放送中"},                       // CP932 is no valid UTF-8: bytes
        {utf8(u8"あ") + "\x82\xA0", true, utf8(u8"あ") + "\x82\xA0"},
        {utf8(u8"あ😀"), true, "あ〓"},
        {"", true, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(hex(c.value) + (c.utf8_locale ? " utf8" : " C"));
        EXPECT_EQ(hex(locale_text(c.value, c.utf8_locale)), hex(c.taken));
    }
}

namespace {

std::vector<std::string> read_lines(std::FILE* f, Utf8Input* input, int passes = 1) {
    LineReader reader(f);
    if (input) reader.decode_with(input);
    std::vector<std::string> lines;
    for (int pass = 0; pass < passes; ++pass) {
        if (pass > 0) {
            EXPECT_TRUE(reader.rewind());
        }
        std::string_view line;
        while (reader.next(line) == LineReader::Status::line) {
            EXPECT_EQ(line.data()[line.size()], '\0');
            lines.emplace_back(line);
        }
    }
    return lines;
}

std::vector<std::string> read_text(const std::string& bytes, Utf8Input::Mode mode, int passes = 1) {
    std::string copy = bytes;
    std::FILE* f = copy.empty() ? std::fopen("/dev/null", "r")
                                : fmemopen(copy.data(), copy.size(), "r");
    Utf8Input input(mode);
    auto lines = read_lines(f, &input, passes);
    std::fclose(f);
    return lines;
}

using Lines = std::vector<std::string>;

}  // namespace

TEST(Utf8Input, LinesOfAUtf8File) {
    using M = Utf8Input::Mode;
    struct Case { const char* what; std::string bytes; M mode; Lines lines; };
    const std::string marked = "\xEF\xBB\xBF" + utf8(u8"@Aしごと\r\n3/3,ｱｲｳ\r\n");
    const Case cases[] = {
        {"mark dropped, lines converted", marked, M::convert, {"@Aしごと", "3/3,ｱｲｳ"}},
        {"mark dropped, bytes kept", marked, M::keep, {utf8(u8"@Aしごと"), utf8(u8"3/3,ｱｲｳ")}},
        {"no mark to drop", utf8(u8"月,1:00-2:00,a,b"), M::keep, {utf8(u8"月,1:00-2:00,a,b")}},
        {"1Ah ends the file", utf8(u8"あ\n\x1aい\n"), M::convert, {"あ"}},
        {"CR dropped anywhere", utf8(u8"あ\rい\r\n"), M::convert, {"あい"}},
        {"a mark cut short is no mark", "\xEF\xBB", M::keep, {"\xEF\xBB"}},
        {"a mark cut short, converted", "\xEF\xBB", M::convert, {"\x81\xAC"}},
        {"only the mark", "\xEF\xBB\xBF", M::convert, {}},
        {"a cut sequence before the line end", "a\xE3\x81\nb", M::convert, {"a\x81\xAC", "b"}},
        {"empty", "", M::convert, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(read_text(c.bytes, c.mode), c.lines);
    }
}

TEST(Utf8Input, RewindDropsTheMarkAgain) {
    const std::string bytes = "\xEF\xBB\xBF" + utf8(u8"3/3,あ\n");
    EXPECT_EQ(read_text(bytes, Utf8Input::Mode::convert, 2), (Lines{"3/3,あ", "3/3,あ"}));
}

TEST(Utf8Input, SequencesSplitBetweenReads) {
    // Lines long enough that reads of the file end inside characters.
    std::string text, want;
    for (int i = 0; i < 3000; ++i) {
        text += std::string(static_cast<std::size_t>(i % 7), 'x') + utf8(u8"あｱ😀\n");
        want += std::string(static_cast<std::size_t>(i % 7), 'x') + "あｱ〓\n";
    }
    std::string copy = want;
    std::FILE* plain = fmemopen(copy.data(), copy.size(), "r");
    const Lines expected = read_lines(plain, nullptr);
    std::fclose(plain);
    EXPECT_EQ(read_text(text, Utf8Input::Mode::convert), expected);
}

namespace {

struct FileScan {
    ScanOutcome outcome;
    TextKind kind;
    bool marked;
    long position;  // where the file stands afterwards
};

FileScan scan_bytes(const std::string& bytes) {
    kalvio::testing::ScratchDir dir;
    dir.write("KALVIO.DAT", bytes);
    std::FILE* f = std::fopen(dir.file("KALVIO.DAT").c_str(), "r");
    std::fgetc(f);  // the scan starts at the start, wherever the file stood
    FileScan s{ScanOutcome::read_error, TextKind::ascii, false, -1};
    TextKindScan scan;
    s.outcome = scan_file(f, scan);
    s.kind = scan.result();
    s.marked = scan.marked();
    s.position = std::ftell(f);
    std::fclose(f);
    return s;
}

}  // namespace

TEST(ScanTextKind, WholeFileUpTo1Ah) {
    struct Case { const char* what; std::string bytes; TextKind kind; bool marked = false; };
    const std::string long_ascii(200000, 'a');
    const Case cases[] = {
        {"ascii", "3/3,a\r\n", TextKind::ascii},
        {"utf8", utf8(u8"3/3,あ\r\n"), TextKind::utf8},
        {"cp932", "3/3,\x82\xA0\r\n", TextKind::cp932},
        {"marked", "\xEF\xBB\xBF" "3/3,\x82\xA0\r\n", TextKind::utf8, true},
        {"cp932 far into the file", utf8(u8"あ\n") + long_ascii + "\x82\xA0", TextKind::cp932},
        {"utf8 far into the file", long_ascii + utf8(u8"あ"), TextKind::utf8},
        {"after 1Ah nothing counts", utf8(u8"あ\n") + "\x1a\x82\xA0", TextKind::utf8},
        {"ascii up to 1Ah", "a\n\x1a" + utf8(u8"あ"), TextKind::ascii},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const FileScan s = scan_bytes(c.bytes);
        ASSERT_EQ(s.outcome, ScanOutcome::done);
        EXPECT_STREQ(kind_name(s.kind), kind_name(c.kind));
        EXPECT_EQ(s.marked, c.marked);
        EXPECT_EQ(s.position, 0);
    }
}

TEST(ScanTextKind, APipeIsNotRead) {
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    ASSERT_EQ(write(fds[1], "ab", 2), 2);
    close(fds[1]);
    std::FILE* f = fdopen(fds[0], "r");
    TextKindScan scan;
    EXPECT_EQ(scan_file(f, scan), ScanOutcome::not_seekable);
    EXPECT_EQ(std::fgetc(f), 'a');
    std::fclose(f);
}

namespace {

struct Chosen {
    Lines lines;  // of two passes, the second after a rewind
    TextKind kind;
};

Chosen read_chosen(std::FILE* f) {
    LineReader reader(f);
    Utf8Choice choice(f);
    reader.choose_decoder_with(&choice);
    Chosen c;
    for (int pass = 0; pass < 2; ++pass) {
        if (pass > 0 && !reader.rewind()) break;
        std::string_view line;
        while (reader.next(line) == LineReader::Status::line) c.lines.emplace_back(line);
    }
    c.kind = choice.kind();
    return c;
}

Lines twice(const Lines& lines) {
    Lines both = lines;
    both.insert(both.end(), lines.begin(), lines.end());
    return both;
}

}  // namespace

TEST(Utf8Choice, DecidedOnceFromTheWholeFile) {
    const std::string ascii(70000, 'a');  // longer than one read
    struct Case { const char* what; std::string bytes; TextKind kind; Lines lines; };
    const Case cases[] = {
        {"ASCII", "3/3,a\r\n", TextKind::ascii, {"3/3,a"}},
        {"CP932", "3/3,\x82\xA0\n", TextKind::cp932, {"3/3,\x82\xA0"}},
        {"UTF-8", utf8(u8"3/3,あｱ\n"), TextKind::utf8, {"3/3,あｱ"}},
        {"UTF-8 after the first read", ascii + "\n" + utf8(u8"あ\n"), TextKind::utf8, {ascii, "あ"}},
        {"CP932 far after UTF-8", utf8(u8"あ\n") + ascii + "\n\x82\xA0\n", TextKind::cp932,
         {utf8(u8"あ"), ascii, "\x82\xA0"}},
        {"marked, with CP932 bytes", "\xEF\xBB\xBF" + utf8(u8"あ") + "\x82\xA0\n", TextKind::utf8,
         {"あ〓〓"}},
        {"marked ASCII", "\xEF\xBB\xBF" "a\n", TextKind::utf8, {"a"}},
        {"nothing after 1Ah counts", utf8(u8"あ\n\x1a") + "\x82\xA0", TextKind::utf8, {"あ"}},
        {"a mark inside the file is a character", "a\n\xEF\xBB\xBF" "b\n", TextKind::utf8, {"a", "〓b"}},
        {"a mark inside the file decides nothing", "a\n\xEF\xBB\xBF\x82\xA0\n", TextKind::cp932,
         {"a", "\xEF\xBB\xBF\x82\xA0"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        kalvio::testing::ScratchDir dir;
        dir.write("KALVIO.DAT", c.bytes);
        std::FILE* f = std::fopen(dir.file("KALVIO.DAT").c_str(), "r");
        const Chosen got = read_chosen(f);
        std::fclose(f);
        EXPECT_STREQ(kind_name(got.kind), kind_name(c.kind));
        EXPECT_EQ(got.lines, twice(c.lines));
    }
}

TEST(Utf8Choice, APipeIsToldByItsMark) {
    struct Case { const char* what; std::string bytes; Lines lines; };
    const Case cases[] = {
        {"marked", "\xEF\xBB\xBF" + utf8(u8"a\nあ\n"), {"a", "あ"}},
        {"unmarked", utf8(u8"a\nあ\n"), {"a", utf8(u8"あ")}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        int fds[2];
        ASSERT_EQ(pipe(fds), 0);
        ASSERT_EQ(write(fds[1], c.bytes.data(), c.bytes.size()), static_cast<ssize_t>(c.bytes.size()));
        close(fds[1]);
        std::FILE* f = fdopen(fds[0], "r");
        EXPECT_EQ(read_chosen(f).lines, c.lines);  // a pipe reads once
        std::fclose(f);
    }
}

TEST(WeekdayNames, Utf8TableIsTheSameNames) {
    const char8_t* names[7] = {u8"日", u8"月", u8"火", u8"水", u8"木", u8"金", u8"土"};
    for (int d = 0; d < 7; ++d) {
        SCOPED_TRACE(d);
        EXPECT_EQ(std::string(utf8_weekday_names[d]), utf8(names[d]));
        EXPECT_EQ(utf8_to_cp932(utf8_weekday_names[d]), std::string(weekday_names[d]));
        EXPECT_EQ(weekday_prefix(utf8(names[d]) + ",21:00", utf8_weekday_names), d);
    }
    EXPECT_EQ(weekday_prefix(utf8(u8"月"), weekday_names), -1);
    EXPECT_EQ(weekday_prefix("月", utf8_weekday_names), -1);
}
