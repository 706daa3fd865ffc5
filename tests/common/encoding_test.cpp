// UTF-8 schedules: which lines are UTF-8, the conversion to CP932, values from the
// locale, and schedules read line by line.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

#include "common/cp932_convert.h"
#include "common/cp932_tables.h"
#include "common/utf8_input.h"
#include "common/utf8_sequences.h"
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

const char* kind_name(LineEncoding kind) {
    switch (kind) {
    case LineEncoding::ascii: return "ascii";
    case LineEncoding::utf8: return "utf8";
    case LineEncoding::cp932: return "cp932";
    }
    return "?";
}

}  // namespace

TEST(LineEncoding, EachLineByItself) {
    struct Case { std::string bytes; LineEncoding kind; };
    const Case cases[] = {
        {"", LineEncoding::ascii},
        {"3/3,abc", LineEncoding::ascii},
        {std::string("a\0b", 3), LineEncoding::ascii},
        {utf8(u8"3/3,あ"), LineEncoding::utf8},
        {utf8(u8"月,21:00-21:54,ﾄﾞﾗﾏ,8ch"), LineEncoding::utf8},
        {utf8(u8"ｱｲｳ"), LineEncoding::utf8},                          // three bytes each in UTF-8
        {utf8(u8"〓"), LineEncoding::utf8},
        {"3/3,\x82\xA0", LineEncoding::cp932},                        // あ in CP932
        {"\xB1\xB2\xB3", LineEncoding::cp932},                        // ｱｲｳ in CP932
        // Characters that CP932 lacks still show as "〓" in a line that is UTF-8.
        {utf8(u8"@Aしごと😀"), LineEncoding::utf8},
        {utf8(u8"**/1,¥100の支払い"), LineEncoding::utf8},            // ¥ lacking, four held
        {utf8(u8"3/1,😀"), LineEncoding::utf8},                        // no CP932 text: F09F is user-defined
        {utf8(u8"3/1,2×3"), LineEncoding::utf8},                       // no CP932 text: 97h wants a trail byte
        {"abc\xEF\xBB\xBF", LineEncoding::utf8},                      // U+FEFF; EFBB is no CP932 code
        // Half-width katakana that is valid UTF-8, and is CP932 text: it stays CP932.
        {"\xC3\xBD", LineEncoding::cp932},                             // ﾃｽ, U+00FD in UTF-8
        {"\xD0\xBD", LineEncoding::cp932},                             // ﾐｽ, U+043D н, which CP932 has
        {"3/1,\xC2\xB0", LineEncoding::cp932},                         // ﾂｰ, U+00B0 °
        {"\xC3\xA9", LineEncoding::cp932},                             // ﾃｩ, so UTF-8 é alone reads as CP932
        {"\xDB\xB0\xD9\x88\xEA\x97\x97", LineEncoding::cp932},          // ﾛｰﾙ一覧: U+06F0 U+0648 U+A5D7
        {"\xC4\x82\xCC\x8E\xE6\x93\xBE", LineEncoding::cp932},          // ﾄの取得: 擾 held, Ă and U+030E lacking
        {"\xDF\x90\xE6\x82\xAA", LineEncoding::cp932},                  // ﾟ先が: 悪 held, U+07D0 lacking
        {"\xEE\x80\xB1", LineEncoding::cp932},                         // 蕫ｱ: U+E031, private use, counts not
        // No UTF-8 at all.
        {"a\xEF\xBB", LineEncoding::cp932},                            // cut short at the end
        {"\xE3\x81" "A", LineEncoding::cp932},                         // cut short by a letter
        {"\xC0\xAF", LineEncoding::cp932},                             // overlong '/'
        {"\xE0\x80\xAF", LineEncoding::cp932},                         // overlong '/'
        {"\xED\xA0\x80", LineEncoding::cp932},                         // a surrogate
        {"\xF4\x90\x80\x80", LineEncoding::cp932},                     // past U+10FFFF
        {"\xF5\x80\x80\x80", LineEncoding::cp932},
        {"\x80", LineEncoding::cp932},                                 // a lone continuation byte
        {utf8(u8"あ") + "\x82\xA0", LineEncoding::cp932},              // UTF-8, then CP932
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(hex(c.bytes));
        EXPECT_STREQ(kind_name(line_encoding(c.bytes)), kind_name(c.kind));
    }
}

namespace {

// The bytes of a file of the source tree.
std::string source_file(const std::string& path) {
    std::ifstream f(std::string(KALVIO_SOURCE) + "/" + path, std::ios::binary);
    EXPECT_TRUE(f.good()) << path;
    return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

std::vector<std::string> split_lines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
        start = end + 1;
    }
    return lines;
}

// The narrow string literals of a C++ source that hold Japanese text written as it
// reads (what the compiler turns into CP932), escapes applied. A literal that writes
// bytes above 7Fh as escapes spells out bytes on purpose (UTF-8 among them) and is
// left out, as are u8 literals.
std::vector<std::string> japanese_literals(const std::string& source) {
    std::vector<std::string> found;
    for (std::size_t i = 0; i < source.size(); ++i) {
        if (source[i] == '\'') {  // a character literal, '"' among them
            const std::size_t end = source.find('\'', i + (source[i + 1] == '\\' ? 3 : 2));
            if (end == std::string::npos) break;
            i = end;
            continue;
        }
        if (source[i] == '/' && source[i + 1] == '/') {
            i = source.find('\n', i);
            if (i == std::string::npos) break;
            continue;
        }
        if (source[i] != '"') continue;
        const bool raw = i >= 1 && source[i - 1] == 'R';
        const std::size_t prefix = raw ? 3 : 2;
        const bool u8 = i >= prefix && source.compare(i - prefix, 2, "u8") == 0;
        std::string text;
        bool escaped_high = false, high = false;
        std::size_t j = i + 1;
        if (raw) {
            const std::size_t open = source.find('(', j);
            const std::string close = ")" + source.substr(j, open - j) + "\"";
            const std::size_t end = source.find(close, open);
            text = source.substr(open + 1, end - open - 1);
            j = end + close.size() - 1;
        } else {
            for (; j < source.size() && source[j] != '"'; ++j) {
                if (source[j] != '\\') {
                    text += source[j];
                    continue;
                }
                const char e = source[++j];
                if (e == 'x') {
                    const std::size_t from = j + 1;
                    while (std::isxdigit(static_cast<unsigned char>(source[j + 1]))) ++j;
                    const int value = std::stoi(source.substr(from, j + 1 - from), nullptr, 16);
                    escaped_high = escaped_high || value >= 0x80;
                    text += static_cast<char>(value);
                } else if (e >= '0' && e <= '7') {
                    int value = e - '0';
                    while (source[j + 1] >= '0' && source[j + 1] <= '7') value = value * 8 + (source[++j] - '0');
                    escaped_high = escaped_high || value >= 0x80;
                    text += static_cast<char>(value);
                } else {
                    text += e == 'n' ? '\n' : e == 't' ? '\t' : e == 'r' ? '\r' : e;
                }
            }
        }
        for (char c : text) high = high || static_cast<unsigned char>(c) >= 0x80;
        if (high && !u8 && !escaped_high) found.push_back(kalvio::testing::to_cp932(text));
        i = j;
    }
    return found;
}

}  // namespace

// Real CP932 text never reads as UTF-8: the sample schedule, the fixtures and the
// tests' own Japanese texts, and every pair of half-width katakana. Their UTF-8 forms
// read as UTF-8.
TEST(LineEncoding, RealCp932TextStaysCp932) {
    std::vector<std::string> texts;  // each in UTF-8 and in CP932
    texts.push_back(kalvio::testing::to_utf8(source_file("examples/KALVIO.SJIS.DAT")));
    const std::filesystem::path root(KALVIO_SOURCE);
    std::size_t literals = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root / "tests")) {
        const std::string path = entry.path().string();
        if (path.ends_with(".u8")) texts.push_back(source_file(std::filesystem::relative(entry.path(), root)));
        if (path.ends_with(".cpp") || path.ends_with(".h")) {
            for (const std::string& literal :
                 japanese_literals(source_file(std::filesystem::relative(entry.path(), root)))) {
                texts.push_back(kalvio::testing::to_utf8(literal));
                ++literals;
            }
        }
    }
    EXPECT_GT(texts.size(), 90u);
    EXPECT_GT(literals, 300u);
    std::size_t japanese_lines = 0;
    for (const std::string& text : texts) {
        for (const std::string& line : split_lines(text)) {
            const std::string cp932 = kalvio::testing::to_cp932(line);
            if (cp932 == line) continue;  // ASCII
            ++japanese_lines;
            SCOPED_TRACE(line);
            EXPECT_STREQ(kind_name(line_encoding(cp932)), "cp932");
            EXPECT_STREQ(kind_name(line_encoding(line)), "utf8");
        }
    }
    EXPECT_GT(japanese_lines, 1000u);

    std::size_t valid_utf8 = 0;
    for (int a = 0xA1; a <= 0xDF; ++a) {
        for (int b = 0xA1; b <= 0xDF; ++b) {
            const std::string pair = {static_cast<char>(a), static_cast<char>(b)};
            SCOPED_TRACE(hex(pair));
            valid_utf8 += is_valid_utf8(pair);
            EXPECT_STREQ(kind_name(line_encoding(pair)), "cp932");
            EXPECT_STREQ(kind_name(line_encoding("3/1," + pair + ",")), "cp932");
        }
    }
    EXPECT_EQ(valid_utf8, 30u * 31u);  // C2h-DFh, then A1h-BFh
}

TEST(Cp932Code, BothFormsOfTheCharactersUnicodeHoldsTwice) {
    struct Twin { char32_t a, b; std::uint16_t code; };
    const Twin twins[] = {
        {0x301C, 0xFF5E, 0x8160}, {0x2016, 0x2225, 0x8161}, {0x2212, 0xFF0D, 0x817C},
        {0x00A2, 0xFFE0, 0x8191}, {0x00A3, 0xFFE1, 0x8192}, {0x00AC, 0xFFE2, 0x81CA},
        {0x2014, 0x2015, 0x815C},
    };
    for (const Twin& t : twins) {
        SCOPED_TRACE(std::to_string(static_cast<unsigned>(t.a)));
        EXPECT_EQ(cp932_code(t.a), t.code);
        EXPECT_EQ(cp932_code(t.b), t.code);
    }
    EXPECT_EQ(cp932_code(U'あ'), 0x82A0);
    EXPECT_EQ(cp932_code(U'ｱ'), 0xB1);
    EXPECT_EQ(cp932_code(U'A'), 'A');
    EXPECT_EQ(cp932_code(0x00A5), 0);  // ¥: 5Ch reads back as '\'
    EXPECT_EQ(cp932_code(0x1F600), 0);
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
        {utf8(u8"¬"), "\x81\xCA"},                   // U+00AC, the other form of U+FFE2
        {utf8(u8"😀"), "\x81\xAC"},                   // beyond the BMP
        {utf8(u8"€"), "\x81\xAC"},
        {utf8(u8"〜"), "\x81\x60"},                   // U+301C, the other form of U+FF5E
        {utf8(u8"‖−¢£—"), "\x81\x61\x81\x7C\x81\x91\x81\x92\x81\x5C"},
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

using Lines = std::vector<std::string>;

// Every line of `f`, in `passes` passes with a rewind between them.
Lines read_lines(std::FILE* f, TextDecoder* decoder, LineFilter* filter, int passes = 1) {
    LineReader reader(f);
    if (decoder) reader.decode_with(decoder);
    if (filter) reader.filter_with(filter);
    Lines lines;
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

Lines read_text(const std::string& bytes, TextDecoder* decoder, LineFilter* filter, int passes = 1) {
    std::string copy = bytes;
    std::FILE* f = copy.empty() ? std::fopen("/dev/null", "r")
                                : fmemopen(copy.data(), copy.size(), "r");
    const Lines lines = read_lines(f, decoder, filter, passes);
    std::fclose(f);
    return lines;
}

Lines read_marked(const std::string& bytes, int passes = 1) {
    Utf8Input input;
    return read_text(bytes, &input, nullptr, passes);
}

Lines read_cp932(const std::string& bytes, int passes = 1) {
    Cp932Lines filter;
    return read_text(bytes, nullptr, &filter, passes);
}

Lines twice(const Lines& lines) {
    Lines both = lines;
    both.insert(both.end(), lines.begin(), lines.end());
    return both;
}

}  // namespace

TEST(Utf8Input, TheMarkIsDroppedAndTheBytesKept) {
    struct Case { const char* what; std::string bytes; Lines lines; };
    const Case cases[] = {
        {"mark dropped", "\xEF\xBB\xBF" + utf8(u8"@Aしごと\r\n3/3,ｱｲｳ\r\n"),
         {utf8(u8"@Aしごと"), utf8(u8"3/3,ｱｲｳ")}},
        {"no mark to drop", utf8(u8"月,1:00-2:00,a,b"), {utf8(u8"月,1:00-2:00,a,b")}},
        {"1Ah ends the file", utf8(u8"あ\n\x1aい\n"), {utf8(u8"あ")}},
        {"a mark cut short is no mark", "\xEF\xBB", {"\xEF\xBB"}},
        {"only the mark", "\xEF\xBB\xBF", {}},
        {"empty", "", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(read_marked(c.bytes), c.lines);
    }
    const std::string bytes = "\xEF\xBB\xBF" + utf8(u8"3/3,あ\n");
    EXPECT_EQ(read_marked(bytes, 2), twice({utf8(u8"3/3,あ")}));
}

TEST(Cp932Lines, EachLineReadByItsOwnKind) {
    const std::string ascii(70000, 'a');  // longer than one read
    struct Case { const char* what; std::string bytes; Lines lines; };
    const Case cases[] = {
        {"ASCII", "3/3,a\r\n", {"3/3,a"}},
        {"CP932", "3/3,\x82\xA0\n", {"3/3,\x82\xA0"}},
        {"UTF-8", utf8(u8"3/3,あｱ\n"), {"3/3,あｱ"}},
        {"UTF-8, one CP932 line", utf8(u8"@Aしごと\n3/3,会議\n") + "12/21,\x8E\x95\x88\xE3\x8E\xD2\n" +
                                      utf8(u8"月,21:00-21:54,ﾄﾞﾗﾏ,8ch\n"),
         {"@Aしごと", "3/3,会議", "12/21,歯医者", "月,21:00-21:54,ﾄﾞﾗﾏ,8ch"}},
        {"CP932, one UTF-8 line", "@Aしごと\r\n" + utf8(u8"3/3,会議\r\n") + "ﾃｽﾄ\r\n", {"@Aしごと", "3/3,会議", "ﾃｽﾄ"}},
        {"UTF-8 after the first read", ascii + "\n" + utf8(u8"あ\n"), {ascii, "あ"}},
        {"a line longer than a read", utf8(u8"い") + ascii + utf8(u8"ろ\n") + "\x82\xA0\n",
         {"い" + ascii + "ろ", "あ"}},
        {"outside CP932", utf8(u8"あ😀〜€\n"), {"あ〓～〓"}},
        {"marked", "\xEF\xBB\xBF" + utf8(u8"a\nあ\n"), {"a", "あ"}},
        {"marked ASCII", "\xEF\xBB\xBF" "a\n", {"a"}},
        {"marked, first line CP932", "\xEF\xBB\xBF\x82\xA0\n" + utf8(u8"い\n"), {"あ", "い"}},
        {"only the mark", "\xEF\xBB\xBF", {""}},
        {"CR dropped anywhere", utf8(u8"あ\rい\r\n"), {"あい"}},
        {"nothing after 1Ah", utf8(u8"あ\n\x1a") + "\x82\xA0", {"あ"}},
        {"a mark inside the file is a character", "a\n\xEF\xBB\xBF" "b\n", {"a", "〓b"}},
        {"a mark inside the file before CP932", "a\n\xEF\xBB\xBF\x82\xA0\n", {"a", "\xEF\xBB\xBF\x82\xA0"}},
        {"invalid UTF-8 is CP932", "\xE3\x81" "A\n", {"\xE3\x81" "A"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // From a file, twice with a rewind between, and once from a pipe.
        kalvio::testing::ScratchDir dir;
        dir.write("KALVIO.DAT", c.bytes);
        std::FILE* f = std::fopen(dir.file("KALVIO.DAT").c_str(), "r");
        Cp932Lines filter;
        EXPECT_EQ(read_lines(f, nullptr, &filter, 2), twice(c.lines));
        std::fclose(f);

        int fds[2];
        ASSERT_EQ(pipe(fds), 0);
        if (fork() == 0) {
            close(fds[0]);
            const ssize_t ignored = write(fds[1], c.bytes.data(), c.bytes.size());
            (void)ignored;
            _exit(0);
        }
        close(fds[1]);
        std::FILE* p = fdopen(fds[0], "r");
        EXPECT_EQ(read_lines(p, nullptr, &filter), c.lines);
        std::fclose(p);
    }
}

TEST(Cp932Lines, OnlyAWholePassWithoutUtf8TellsThatNoneWill) {
    // Its first line is CP932; a pass that stops there has not seen the UTF-8 line.
    std::string bytes = "\x82\xA0\n" + utf8(u8"い\n");
    std::FILE* f = fmemopen(bytes.data(), bytes.size(), "r");
    LineReader reader(f);
    Cp932Lines filter;
    reader.filter_with(&filter);
    std::string_view line;
    ASSERT_EQ(reader.next(line), LineReader::Status::line);
    EXPECT_EQ(line, "あ");
    ASSERT_TRUE(reader.rewind());
    Lines lines;
    while (reader.next(line) == LineReader::Status::line) lines.emplace_back(line);
    EXPECT_EQ(lines, (Lines{"あ", "い"}));
    std::fclose(f);
}

TEST(Cp932Lines, ALineCutAtTheBoundLosesTheCharacterCutShort) {
    // 10 bytes kept: あいう and the first byte of え; a CP932 line keeps its bytes.
    struct Case { std::string bytes; std::string line; };
    const Case cases[] = {
        {utf8(u8"あいうえお\n"), "あいう"},
        {utf8(u8"あいうeお\n"), "あいうe"},
        {"\x82\xA0\x82\xA2\x82\xA4\x82\xA6\x82\xA8\n", "\x82\xA0\x82\xA2\x82\xA4\x82\xA6\x82\xA8"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(hex(c.bytes));
        std::string copy = c.bytes + "next\n";
        std::FILE* f = fmemopen(copy.data(), copy.size(), "r");
        LineReader reader(f);
        reader.keep_at_most(10);
        Cp932Lines filter;
        reader.filter_with(&filter);
        std::string_view line;
        ASSERT_EQ(reader.next(line), LineReader::Status::line);
        EXPECT_EQ(hex(std::string(line)), hex(c.line.substr(0, 10)));
        ASSERT_EQ(reader.next(line), LineReader::Status::line);
        EXPECT_EQ(line, "next");
        std::fclose(f);
    }
}

TEST(Cp932Lines, CharactersSplitBetweenReads) {
    // Lines long enough that reads of the file end inside characters.
    std::string text, want;
    for (int i = 0; i < 3000; ++i) {
        text += std::string(static_cast<std::size_t>(i % 7), 'x') + utf8(u8"あｱ😀\n");
        want += std::string(static_cast<std::size_t>(i % 7), 'x') + "あｱ〓\n";
    }
    EXPECT_EQ(read_cp932(text), read_text(want, nullptr, nullptr));
}

TEST(AsciiRun, EndsAtTheFirstHighByteAtEveryLengthAndPlace) {
    // Every length up to past the 32-byte steps, the high byte anywhere or nowhere.
    for (std::size_t n = 0; n <= 72; ++n) {
        for (std::size_t at = 0; at <= n; ++at) {
            for (const unsigned char high : {0x80, 0xC2, 0xFF}) {
                std::vector<unsigned char> bytes(n + 8, high);  // high bytes past the end too
                for (std::size_t i = 0; i < n; ++i) bytes[i] = i == at ? high : 'a';
                SCOPED_TRACE(std::to_string(n) + " " + std::to_string(at));
                ASSERT_EQ(ascii_run(bytes.data(), n), at);
                ASSERT_EQ(may_hold_utf8(bytes.data(), n), at < n && high == 0xC2);
            }
        }
    }
}

TEST(Cp932Lines, LinesTheReaderPassesOverReadAsIfEachWereLookedAt) {
    // The same filter asked about every line, as a reader that skips none would.
    struct EveryLine : LineFilter {
        std::size_t rewrite(char* line, std::size_t size, bool first_line, bool cut) override {
            return inner.rewrite(line, size, first_line, cut);
        }
        bool changed_any() const override { return inner.changed_any(); }
        Cp932Lines inner;
    };
    // Bytes that begin UTF-8 or CP932 characters, continue them, or neither, and the mark.
    const std::string pieces[] = {"a", " ", ",", "\r", "\n", "\n", "\x82\xA0", "\x8E\x95", "\xB1",
                                  utf8(u8"あ"), utf8(u8"ｱ"), utf8(u8"😀"), utf8(u8"é"), "\xEF\xBB\xBF",
                                  "\xC2", "\xC1", "\xE3\x81", "\xF4", "\xF5", "\x80", "\xFF"};
    std::mt19937 random(20261220);
    for (int round = 0; round < 400; ++round) {
        std::string text;
        const int count = static_cast<int>(random() % 60);
        for (int i = 0; i < count; ++i) text += pieces[random() % std::size(pieces)];
        for (const std::size_t bound : {std::size_t{0}, std::size_t{3}, std::size_t{10}}) {
            SCOPED_TRACE(hex(text) + " bound " + std::to_string(bound));
            auto read = [&](LineFilter& filter) {
                std::string copy = text;
                std::FILE* f = copy.empty() ? std::fopen("/dev/null", "r")
                                            : fmemopen(copy.data(), copy.size(), "r");
                LineReader reader(f);
                if (bound) reader.keep_at_most(bound);
                reader.filter_with(&filter);
                Lines lines;
                for (int pass = 0; pass < 2; ++pass) {
                    if (pass) {
                        EXPECT_TRUE(reader.rewind());
                    }
                    std::string_view line;
                    while (reader.next(line) == LineReader::Status::line) lines.emplace_back(line);
                }
                std::fclose(f);
                return lines;
            };
            Cp932Lines skipping;
            EveryLine every;
            ASSERT_EQ(read(skipping), read(every));
        }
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
