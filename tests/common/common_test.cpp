// The shared pieces: the CP932 literal flag, numbers, weekday names, the DOS line
// reader and the UTF-8 output conversion.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "common/cp932_convert.h"
#include "common/output_posix.h"
#include "common/sjis.h"
#include "common/text_lines.h"
#include "common/weekday_names.h"
#include "util/captured_out.h"
#include "util/text.h"

using namespace kalvio;

TEST(Literals, AreCp932Bytes) {
    EXPECT_EQ(std::string("きょう"), "\x82\xab\x82\xe5\x82\xa4");
    EXPECT_EQ(std::string("～"), "\x81\x60");
    EXPECT_EQ(std::string("ソ表"), "\x83\x5c\x95\x5c");
    EXPECT_EQ(std::string(weekday_names[0]), "\x93\xfa");
    EXPECT_EQ(std::string(weekday_names[6]), "\x93\x79");
}

TEST(Numbers, ReadLikeAtoiIn16Bits) {
    struct Case { const char* text; int value; };
    const Case cases[] = {
        {"", 0}, {"5", 5}, {" 5", 5}, {"\t05", 5}, {"5th", 5}, {"+7", 7}, {"-3", -3},
        {"x1", 0}, {"??", 0}, {"32767", 32767}, {"32768", -32768}, {"65537", 1},
        {"- 1", 0}, {"\x82\x54", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(atoi16(c.text), c.value);
    }
}

TEST(WeekdayNames, PrefixMatch) {
    EXPECT_EQ(weekday_prefix("月,21:00"), 1);
    EXPECT_EQ(weekday_prefix("土"), 6);
    EXPECT_EQ(weekday_prefix("x月"), -1);
    EXPECT_EQ(weekday_prefix("\x93"), -1);
}

namespace {

struct ReadAll {
    std::vector<std::string> lines;
    LineReader::Status last;
};

ReadAll read_all(const std::string& bytes) {
    std::FILE* f = fmemopen(const_cast<char*>(bytes.data()), bytes.size(), "r");
    if (bytes.empty()) f = std::fopen("/dev/null", "r");
    LineReader reader(f);
    ReadAll result;
    std::string_view line;
    while ((result.last = reader.next(line)) == LineReader::Status::line) {
        EXPECT_EQ(line.data()[line.size()], '\0');
        result.lines.emplace_back(line);
    }
    std::fclose(f);
    return result;
}

}  // namespace

TEST(LineReader, DosTextRules) {
    struct Case { std::string bytes; std::vector<std::string> lines; };
    const Case cases[] = {
        {"", {}},
        {"a\r\nb\r\n", {"a", "b"}},
        {"a\nb", {"a", "b"}},
        {"\r\n\r\n", {"", ""}},
        {"a\rb\r\r\nc", {"ab", "c"}},
        {"one\x1atwo\nthree", {"one"}},
        {"\x1a" "a\n", {}},
        {"one\n\x1a", {"one"}},
        {std::string("a\0b\nc", 5), {std::string("a\0b", 3), "c"}},
        {"\r\r\r", {""}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bytes);
        ReadAll got = read_all(c.bytes);
        EXPECT_EQ(got.lines, c.lines);
        EXPECT_EQ(got.last, LineReader::Status::end);
    }
}

TEST(LineReader, LongLinesStayWholeAcrossChunks) {
    std::string long_line(200000, 'x');
    long_line[70000] = '\r';
    std::string bytes = "short\r\n" + long_line + "\r\nend";
    ReadAll got = read_all(bytes);
    ASSERT_EQ(got.lines.size(), 3u);
    EXPECT_EQ(got.lines[1], std::string(199999, 'x'));
    EXPECT_EQ(got.lines[2], "end");
}

// The rules in their plainest form, for texts made to test the reader's fast path:
// CRs dropped wherever they stand, 1Ah ends the text, LF ends a line.
std::vector<std::string> split_dos_text(const std::string& bytes) {
    std::vector<std::string> lines;
    std::string line;
    bool open = false;
    for (char c : bytes) {
        if (c == '\x1a') break;
        if (c == '\r') {
            open = true;
            continue;
        }
        if (c == '\n') {
            lines.push_back(line);
            line.clear();
            open = false;
        } else {
            line += c;
            open = true;
        }
    }
    if (open) lines.push_back(line);
    return lines;
}

TEST(LineReader, CarriageReturnsAnywhereAroundReadBoundaries) {
    // CR LF text with stray CRs, lone LFs and CRs at the last byte of a read (64 KiB)
    // or of a sixteen-byte block, each line also read as a C string.
    struct Case { const char* name; std::size_t stray_every; };
    const Case cases[] = {{"plain CR LF", 0}, {"a stray CR now and then", 997}, {"many stray CRs", 7}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string bytes;
        unsigned seed = 7;
        while (bytes.size() < 300000) {
            seed = seed * 1103515245u + 12345u;
            bytes.append(seed % 40, static_cast<char>('a' + seed % 26));
            bytes += (seed >> 8) % 5 == 0 ? "\n" : "\r\n";
            if (c.stray_every && (seed >> 4) % c.stray_every == 0) bytes += '\r';
        }
        for (std::size_t at : {std::size_t{65535}, std::size_t{65536}, std::size_t{131071}, std::size_t{15}}) {
            bytes[at] = '\r';
        }
        std::FILE* f = fmemopen(bytes.data(), bytes.size(), "r");
        ASSERT_NE(f, nullptr);
        LineReader reader(f);
        for (int pass = 0; pass < 2; ++pass) {
            std::vector<std::string> got;
            std::string_view line;
            while (reader.next(line) == LineReader::Status::line) {
                EXPECT_EQ(line.data()[line.size()], '\0');
                got.emplace_back(line);
            }
            EXPECT_EQ(got, split_dos_text(bytes));
            ASSERT_TRUE(reader.rewind());
        }
        std::fclose(f);
    }
}

// With a bound, each line keeps its first `bound` bytes as they were read (CRs
// counted), CRs then dropped; the rest of the line is passed over, so every later
// line is still whole. Bounds below, at and past the size of one read, on lines
// around them, with stray CRs, a lone LF and no final line end.
TEST(LineReader, BoundKeepsTheFirstBytesOfEachLine) {
    std::string bytes;
    unsigned seed = 11;
    for (int n = 0; n < 60; ++n) {
        seed = seed * 1103515245u + 12345u;
        const std::size_t length = (seed >> 4) % 4 == 0 ? (seed >> 8) % 300000 : (seed >> 8) % 90;
        for (std::size_t i = 0; i < length; ++i) bytes += (seed + i) % 53 == 0 ? '\r' : static_cast<char>('a' + i % 26);
        bytes += (seed >> 12) % 3 == 0 ? "\n" : "\r\n";
    }
    bytes += std::string(70000, 'z') + "\r";
    for (std::size_t bound : {std::size_t{1}, std::size_t{7}, std::size_t{64}, std::size_t{65535},
                              std::size_t{65536}, std::size_t{65537}, std::size_t{200000}}) {
        SCOPED_TRACE(bound);
        std::vector<std::string> expected;
        std::size_t start = 0;
        while (start < bytes.size()) {
            std::size_t stop = bytes.find('\n', start);
            if (stop == std::string::npos) stop = bytes.size();
            std::string kept = bytes.substr(start, std::min(bound, stop - start));
            std::erase(kept, '\r');
            expected.push_back(kept);
            start = stop + 1;
        }
        std::FILE* f = fmemopen(bytes.data(), bytes.size(), "r");
        ASSERT_NE(f, nullptr);
        LineReader reader(f);
        reader.keep_at_most(bound);
        std::vector<std::string> got;
        std::string_view line;
        while (reader.next(line) == LineReader::Status::line) {
            EXPECT_EQ(line.data()[line.size()], '\0');
            got.emplace_back(line);
        }
        std::fclose(f);
        EXPECT_EQ(got.size(), expected.size());
        EXPECT_TRUE(got == expected);
    }
}

TEST(LineReader, RewindReadsFromTheTop) {
    std::string bytes = "a\nb\n";
    std::FILE* f = fmemopen(bytes.data(), bytes.size(), "r");
    LineReader reader(f);
    std::string_view line;
    ASSERT_EQ(reader.next(line), LineReader::Status::line);
    ASSERT_EQ(reader.next(line), LineReader::Status::line);
    ASSERT_EQ(reader.next(line), LineReader::Status::end);
    ASSERT_TRUE(reader.rewind());
    ASSERT_EQ(reader.next(line), LineReader::Status::line);
    EXPECT_EQ(line, "a");
    std::fclose(f);
}

TEST(LineReader, RewindInTheMiddleOfLinesOfEveryLength) {
    // Lines of 0 to 200 bytes, so that line feeds fall at every place of a block.
    std::string bytes;
    for (int n = 0; n < 2000; ++n) {
        bytes.append(static_cast<std::size_t>(n * 37 % 201), static_cast<char>('a' + n % 26));
        bytes += n % 3 == 0 ? "\n" : "\r\n";
    }
    const std::vector<std::string> all = split_dos_text(bytes);
    std::FILE* f = fmemopen(bytes.data(), bytes.size(), "r");
    ASSERT_NE(f, nullptr);
    LineReader reader(f);
    for (std::size_t stop_after : {std::size_t{1}, std::size_t{5}, std::size_t{777}, all.size()}) {
        SCOPED_TRACE(stop_after);
        std::vector<std::string> got;
        std::string_view line;
        while (got.size() < stop_after && reader.next(line) == LineReader::Status::line) {
            got.emplace_back(line);
        }
        EXPECT_EQ(got, std::vector<std::string>(all.begin(), all.begin() + static_cast<std::ptrdiff_t>(got.size())));
        EXPECT_EQ(got.size(), stop_after);
        ASSERT_TRUE(reader.rewind());
    }
    std::vector<std::string> got;
    std::string_view line;
    while (reader.next(line) == LineReader::Status::line) got.emplace_back(line);
    EXPECT_EQ(got, all);
    std::fclose(f);
}

// A line read again from where line_offset said it began reads as it did in the
// pass that found it: with stray CRs, lone LFs, lines past the bound, lines longer than
// a read, no final line end. Seeks within what was read and past it, from every line,
// every few lines and a few far apart.
TEST(LineReader, SeekLineReadsALineAsItWasRead) {
    std::string bytes;
    unsigned seed = 5;
    for (int n = 0; n < 3000; ++n) {
        seed = seed * 1103515245u + 12345u;
        const std::size_t length = (seed >> 4) % 50 == 0 ? (seed >> 8) % 150000 : (seed >> 8) % 70;
        for (std::size_t i = 0; i < length; ++i) bytes += (seed + i) % 41 == 0 ? '\r' : static_cast<char>('a' + i % 26);
        bytes += (seed >> 12) % 4 == 0 ? "\n" : "\r\n";
    }
    bytes += "last\r";
    for (std::size_t bound : {std::size_t{100000}, static_cast<std::size_t>(-1)}) {
        SCOPED_TRACE(bound);
        std::FILE* f = fmemopen(bytes.data(), bytes.size(), "r");
        ASSERT_NE(f, nullptr);
        LineReader reader(f);
        reader.keep_at_most(bound);
        std::vector<std::pair<std::uint64_t, std::string>> lines;
        std::string_view line;
        while (reader.next(line) == LineReader::Status::line) lines.emplace_back(reader.line_offset(), line);
        ASSERT_EQ(lines.size(), 3001u);
        for (std::size_t every : {std::size_t{1}, std::size_t{3}, std::size_t{997}}) {
            SCOPED_TRACE(every);
            ASSERT_TRUE(reader.rewind());
            for (std::size_t i = every / 2; i < lines.size(); i += every) {
                ASSERT_TRUE(reader.seek_line(lines[i].first));
                ASSERT_EQ(reader.next(line), LineReader::Status::line);
                EXPECT_EQ(reader.line_offset(), lines[i].first);
                ASSERT_TRUE(line == lines[i].second) << "line " << i;
                EXPECT_EQ(line.data()[line.size()], '\0');
            }
            if (every == 1) {
                EXPECT_EQ(reader.next(line), LineReader::Status::end);
            }
        }
        std::fclose(f);
    }
}

TEST(LineReader, ReadErrorIsNoEndOfFile) {
    std::FILE* f = std::fopen("/proc/self/mem", "r");  // reading offset 0 fails with EIO
    ASSERT_NE(f, nullptr);
    LineReader reader(f);
    std::string_view line;
    EXPECT_EQ(reader.next(line), LineReader::Status::error);
    std::fclose(f);
}

TEST(Utf8Output, ConvertsCp932) {
    struct Case { std::string in; std::string out; };
    const Case cases[] = {
        {"abc\x1b[33m", "abc\x1b[33m"},
        {"きょう", kalvio::testing::utf8(u8"きょう")},
        {"～", "\xef\xbd\x9e"},
        {"\xb1\xdf", "\xef\xbd\xb1\xef\xbe\x9f"},       // half-width katakana
        {"\x80" "a", "\xef\xbf\xbd" "a"},              // no character
        {"\xa0\xfd\xfe\xff", "\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd"},
        {"\x82 ", "\xef\xbf\xbd "},                  // lead byte with a bad second byte
        {"\x82", "\xef\xbf\xbd"},                      // lead byte at the very end
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.in);
        Cp932ToUtf8 conv;
        std::string out;
        conv.convert(c.in, out);
        conv.finish(out);
        EXPECT_EQ(out, c.out);
    }
}

TEST(Utf8Output, LeadByteCompletedByTheNextWrite) {
    Cp932ToUtf8 conv;
    std::string out;
    const std::string text = "月";
    conv.convert(text.substr(0, 1), out);
    EXPECT_EQ(out, "");
    conv.convert(text.substr(1), out);
    EXPECT_EQ(out, kalvio::testing::utf8(u8"月"));
}

TEST(Utf8Output, StreamConverts) {
    kalvio::testing::CapturedOut target;
    std::FILE* stream = open_utf8_stream(target.file());
    std::fputs("きのう\n", stream);
    std::fclose(stream);
    EXPECT_EQ(target.bytes(), kalvio::testing::utf8(u8"きのう\n"));
}
