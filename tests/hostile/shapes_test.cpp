// Whole runs of both programs on files shaped to break naive readers: huge lines,
// a million labels, labels at the entry limit, NUL and high bytes, lead bytes at
// line ends, lines of CRs, no final line end, 1Ah early, empty input, /dev/null and
// a FIFO. Each run is held to a memory limit (outside the sanitizer build, whose
// runtime reserves more address space than any limit allows) and to the test's
// timeout, and must end with a sound result. Big inputs are made here, never stored.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <random>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

#include "util/clock.h"
#include "util/run_program.h"

namespace kalvio::testing {
namespace {

using namespace std::string_literals;

#if defined(__SANITIZE_ADDRESS__)
constexpr bool memory_limit_applies = false;
#else
constexpr bool memory_limit_applies = true;
#endif
constexpr const char* memory_limit_kb = "1048576";  // 1 GiB of address space

// A Sunday; yesterday, today and tomorrow are 12/19, 12/20 and 12/21.
constexpr const char* moment = "2026-12-20 12:00:00";

// Runs `program` in `cwd` under the memory limit, without a terminal, in the C
// locale, with TEMP in `cwd`/tmp.
RunResult run_bounded(const std::string& program, const std::vector<std::string>& args,
                      const std::string& cwd, bool fake_clock) {
    RunRequest r;
    if (memory_limit_applies) {
        r.program = "/bin/sh";
        r.args = {"-c", std::string("ulimit -v ") + memory_limit_kb + " && exec \"$0\" \"$@\"", program};
        r.args.insert(r.args.end(), args.begin(), args.end());
    } else {
        r.program = program;
        r.args = args;
    }
    r.env = {"LC_ALL=C", "TZ=JST-9", "PATH=/usr/bin:/bin", "TEMP=" + cwd + "/tmp"};
    r.cwd = cwd;
    if (fake_clock) r.faketime = moment;
    return run_program(r);
}

class Bench {
public:
    Bench() { mkdir(dir.file("tmp").c_str(), 0700); }
    ScratchDir dir;

    RunResult view(const std::string& data_path) const {
        return run_bounded(kalvio_binary(), {"-c", "-m", data_path}, dir.path(), true);
    }
    RunResult view_bytes(const std::string& bytes) const {
        dir.write("KALVIO.DAT", bytes);
        return view("KALVIO.DAT");
    }
    RunResult merge(const std::vector<std::string>& args) const {
        return run_bounded(kvmerge_binary(), args, dir.path(), false);
    }
    bool temp_is_empty() const {
        return std::filesystem::is_empty(dir.file("tmp"));
    }
};

std::string repeat(const std::string& piece, std::size_t times) {
    std::string s;
    s.reserve(piece.size() * times);
    for (std::size_t i = 0; i < times; ++i) s += piece;
    return s;
}

std::string million_labels() {
    std::string s;
    s.reserve(16 << 20);
    for (int i = 0; i < 1000000; ++i) s += "@Aラベル" + std::to_string(i) + "\r\n";
    return s;
}

// A label whose entries all show on 12/20, numbered so that none repeats.
std::string label_of(int entries) {
    std::string s = "@Aラベル\r\n";
    for (int i = 0; i < entries; ++i) s += "12/20,entry " + std::to_string(100000 + i) + "\r\n";
    return s;
}

std::size_t count_of(const std::string& text, const std::string& piece) {
    std::size_t n = 0;
    for (std::size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + piece.size())) ++n;
    return n;
}

// Lines of bytes 80h to FFh behind the prefixes of every kind of line, seeded.
// `cp932_only`: each run of high bytes begins with FFh, which no UTF-8 text holds, so
// every line is CP932 by the encoding rule; otherwise some short runs happen to be
// valid UTF-8 and the file mixes the two encodings.
std::string high_bytes_file(bool cp932_only = false) {
    std::mt19937 random(20261220);
    const std::vector<std::string> prefixes = {"", "12/20,", "*", "@", "!", "日,", "12/20,21:00-21:30,",
                                               "P", "x", "-", "**/20,", "日,12:00-13:00,"};
    std::string s;
    for (int line = 0; line < 20000; ++line) {
        s += prefixes[random() % prefixes.size()];
        const int length = static_cast<int>(random() % 300);
        if (cp932_only && length > 0) s += '\xFF';
        for (int i = 0; i < length; ++i) s += static_cast<char>(0x80 + random() % 0x80);
        s += random() % 4 ? "\r\n" : "\n";
    }
    return s;
}

// Writes `text` into the FIFO once a reader has opened it; gives up after a minute
// without one, so a program that never opens the FIFO can't hang the test.
std::thread feed_fifo(const std::string& path, const std::string& text) {
    return std::thread([path, text] {
        const Deadline give_up(60);
        int fd;
        while ((fd = open(path.c_str(), O_WRONLY | O_NONBLOCK)) < 0) {
            if (errno != ENXIO || give_up.passed()) return;
            usleep(5000);
        }
        fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
        const ssize_t ignored = write(fd, text.data(), text.size());
        (void)ignored;
        close(fd);
    });
}

// --- the viewer --------------------------------------------------------------

// Files that hold nothing to show list exactly as an empty file does.
TEST(HostileViewer, NothingToShowListsAsAnEmptyFile) {
    Bench bench;
    const RunResult empty = bench.view_bytes("");
    ASSERT_EQ(empty.status, 0) << empty.err;
    ASSERT_NE(empty.out.find("12月20日"), std::string::npos) << "today's heading";

    struct Case { const char* name; std::string bytes; };
    const Case cases[] = {
        {"only CR lines", repeat("\r\r\r\n", 100000) + repeat("\r", 1000)},
        {"a million label lines", million_labels()},
        {"a 50 MB comment line", "#" + std::string(50 << 20, 'c') + "\r\n"},
        {"a 50 MB crossed-out line without a line end", "x12/20," + std::string(50 << 20, 'c')},
        {"1Ah before the first entry", "\x1a" "12/20,hidden\r\n"},
        {"lines of NUL bytes", repeat(std::string(1000, '\0') + "\r\n", 100)},
        {"4096 entries of another day", repeat("1/1,elsewhere\r\n", 4096)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const RunResult got = bench.view_bytes(c.bytes);
        EXPECT_EQ(got.status, 0) << got.err;
        EXPECT_TRUE(got.out == empty.out) << got.out.substr(0, 2000);
    }
    SCOPED_TRACE("/dev/null");
    const RunResult null_device = bench.view("/dev/null");
    EXPECT_EQ(null_device.status, 0) << null_device.err;
    EXPECT_EQ(null_device.out, empty.out);
}

// Odd line shapes list as their plain equivalents.
TEST(HostileViewer, OddShapesListAsTheirPlainForm) {
    Bench bench;
    struct Case { const char* name; std::string odd, plain; };
    const Case cases[] = {
        {"no final line end", "12/20,last", "12/20,last\r\n"},
        {"1Ah in the first line", "12/20,first\x1a" "12/20,after\r\n", "12/20,first\r\n"},
        {"NUL ends the text", "12/20,abc\0def\r\n12/20,next\r\n"s, "12/20,abc\r\n12/20,next\r\n"},
        {"CRs inside a line", "1\r2/2\r0,a\rb\r\n\r\r12/21,c\r", "12/20,ab\r\n12/21,c\r\n"},
        {"LF line ends", "12/20,a\n12/21,b\n", "12/20,a\r\n12/21,b\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const RunResult odd = bench.view_bytes(c.odd);
        const RunResult plain = bench.view_bytes(c.plain);
        EXPECT_EQ(odd.status, 0) << odd.err;
        EXPECT_EQ(plain.status, 0) << plain.err;
        EXPECT_EQ(odd.out, plain.out);
    }
}

// A lead byte with nothing after it, at a line's end and at the file's end, takes
// no byte of the next line and reads nothing beyond the text.
TEST(HostileViewer, LeadByteAtTheEnd) {
    Bench bench;
    const std::string lead_bytes[] = {"\x82", "\x81", "\x9f", "\xe0", "\xfc", "\x80", "\xff"};
    for (const auto& lead : lead_bytes) {
        SCOPED_TRACE(static_cast<int>(static_cast<unsigned char>(lead[0])));
        const std::string body = "12/20,abc" + lead + "\r\n12/20,next\r\n12/21,tomorrow" + lead;
        for (const std::string& file : {body, "@A" + lead + "\r\n" + body, "!" + body}) {
            const RunResult got = bench.view_bytes(file);
            EXPECT_EQ(got.status, 0) << got.err;
            EXPECT_NE(got.out.find("abc"), std::string::npos);
            EXPECT_NE(got.out.find("next"), std::string::npos);
            EXPECT_NE(got.out.find("tomorrow"), std::string::npos);
        }
    }
}

// Of a line only its first MiB is kept, the rest read and passed over: the next line
// is the next line of the file, and a line of just that size loses nothing.
TEST(HostileViewer, FiftyMegabyteLineKeptToItsFirstMebibyte) {
    Bench bench;
    constexpr std::size_t kept = 1 << 20;
    struct Case { const char* name; std::size_t text_size, shown; };
    const Case cases[] = {
        {"50 MB", 50 << 20, kept - 6},  // "12/20," is part of the line
        {"one MiB in all", kept - 6, kept - 6},
        {"one byte more", kept - 5, kept - 6},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const RunResult got = bench.view_bytes("12/20," + std::string(c.text_size, 'a') + "\r\n12/20,after\r\n");
        EXPECT_EQ(got.status, 0) << got.err;
        EXPECT_NE(got.out.find(std::string(c.shown, 'a')), std::string::npos);
        EXPECT_EQ(got.out.find(std::string(c.shown + 1, 'a')), std::string::npos);
        EXPECT_NE(got.out.find("after"), std::string::npos);
    }
}

TEST(HostileViewer, LabelAtTheMergeLimitListsEveryEntry) {
    Bench bench;
    for (int entries : {4095, 4096}) {
        SCOPED_TRACE(entries);
        const RunResult got = bench.view_bytes(label_of(entries));
        EXPECT_EQ(got.status, 0) << got.err;
        EXPECT_EQ(count_of(got.out, "entry 1"), static_cast<std::size_t>(entries));
    }
}

TEST(HostileViewer, HighBytesEverywhere) {
    Bench bench;
    const RunResult empty = bench.view_bytes("");
    const std::string last_line = empty.out.substr(empty.out.rfind('\n', empty.out.size() - 2) + 1);
    const RunResult got = bench.view_bytes(high_bytes_file());
    EXPECT_EQ(got.status, 0) << got.err;
    // The listing ran to its end: tomorrow's separator closes it.
    ASSERT_GE(got.out.size(), last_line.size());
    EXPECT_EQ(got.out.substr(got.out.size() - last_line.size()), last_line);
}

// A schedule from a FIFO lists every day as the same schedule from a file does.
TEST(HostileViewer, FifoListsLikeAFile) {
    Bench bench;
    const std::string schedule = "12/19,yesterday\r\n12/20,today\r\n12/21,tomorrow\r\n";
    const RunResult from_file = bench.view_bytes(schedule);
    const std::string fifo = bench.dir.file("schedule.fifo");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    std::thread writer = feed_fifo(fifo, schedule);
    const RunResult got = bench.view("schedule.fifo");
    writer.join();
    EXPECT_EQ(got.status, 0) << got.err;
    EXPECT_EQ(got.out, from_file.out);
}

// --- kvmerge -----------------------------------------------------------------

// The data file after `kvmerge -s` of each shape: what the merge makes of it.
TEST(HostileMerge, SortOfOddShapes) {
    Bench bench;
    struct Case { const char* name; std::string data, sorted; int status = 0; };
    const Case cases[] = {
        {"empty file", "", ""},
        {"only CR lines", repeat("\r\r\r\n", 10000) + "\r", ""},
        {"no final line end", "@A\r\n1/2,b\r\n1/1,a", "\r\n@A\r\n\r\n1/1,a\r\n1/2,b\r\n"},
        {"1Ah in the first line", "1/1,head\x1a@A\r\n1/1,x\r\n", "1/1,head\r\n"},
        // A file holding NUL bytes is no text: refused, and left as it was.
        {"NUL bytes refused", "@A\r\n1/2,a\0b\r\n\0\r\n1/1,c\r\n"s,
         "@A\r\n1/2,a\0b\r\n\0\r\n1/1,c\r\n"s, 1},
        {"lead bytes at line ends", "@A\x82\r\n1/2,b\x82\r\n1/1,a\xfc", "\r\n@A\x82\r\n\r\n1/1,a\xfc\r\n1/2,b\x82\r\n"},
        {"CR inside lines", "@\rA\r\n1/1\r,a\r\n", "\r\n@A\r\n\r\n1/1,a\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        bench.dir.write("D.DAT", c.data);
        const RunResult got = bench.merge({"-s", "-fD.DAT"});
        EXPECT_EQ(got.status, c.status) << got.out;
        EXPECT_TRUE(bench.dir.read("D.DAT") == c.sorted) << bench.dir.read("D.DAT");
        EXPECT_TRUE(bench.temp_is_empty());
    }
}

// Each odd shape as the addition: merged like its plain form.
TEST(HostileMerge, OddAdditionsMergeAsTheirPlainForm) {
    Bench bench;
    const std::string data = "#head\r\n@A\r\n1/3,c\r\n";
    struct Case { const char* name; std::string odd, plain; };
    const Case cases[] = {
        {"empty file", "", ""},
        {"no final line end", "@A\r\n1/1,a", "@A\r\n1/1,a\r\n"},
        {"1Ah in the first line", "@A\x1a\r\n1/1,x\r\n", "@A\r\n"},
        {"lines of only CR", "\r\r\n@A\r\r\n\r\n1/1,a\r\n\r", "@A\r\n1/1,a\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        bench.dir.write("D.DAT", data);
        bench.dir.write("A.DAT", c.odd);
        const RunResult odd = bench.merge({"D.DAT", "A.DAT"});
        const std::string odd_result = bench.dir.read("D.DAT");
        bench.dir.write("D.DAT", data);
        bench.dir.write("A.DAT", c.plain);
        const RunResult plain = bench.merge({"D.DAT", "A.DAT"});
        EXPECT_EQ(odd.status, 0) << odd.out;
        EXPECT_EQ(plain.status, 0) << plain.out;
        EXPECT_TRUE(odd_result == bench.dir.read("D.DAT")) << odd_result;
    }
    SCOPED_TRACE("NUL bytes");
    bench.dir.write("D.DAT", data);
    bench.dir.write("A.DAT", "@A\r\n1/1,a\0\r\n"s);
    EXPECT_EQ(bench.merge({"D.DAT", "A.DAT"}).status, 1);
    EXPECT_EQ(bench.dir.read("D.DAT"), data);
    EXPECT_TRUE(bench.temp_is_empty());

    SCOPED_TRACE("/dev/null");
    bench.dir.write("D.DAT", data);
    const RunResult null_device = bench.merge({"D.DAT", "/dev/null", "-oOUT.DAT"});
    EXPECT_EQ(null_device.status, 0) << null_device.out;
    EXPECT_EQ(bench.dir.read("OUT.DAT"), "#head\r\n\r\n@A\r\n\r\n1/3,c\r\n");

    SCOPED_TRACE("/dev/null as the data file");
    bench.dir.write("A.DAT", "@A\r\n1/1,a\r\n");
    const RunResult null_data = bench.merge({"/dev/null", "A.DAT", "-oOUT.DAT"});
    EXPECT_EQ(null_data.status, 0) << null_data.out;
    EXPECT_EQ(bench.dir.read("OUT.DAT"), "\r\n@A\r\n\r\n1/1,a\r\n");
    const RunResult null_sorted = bench.merge({"-s", "-f/dev/null"});
    EXPECT_EQ(null_sorted.status, 0) << null_sorted.out;
    struct stat info;
    ASSERT_EQ(stat("/dev/null", &info), 0);
    EXPECT_TRUE(S_ISCHR(info.st_mode)) << "/dev/null was replaced";
    EXPECT_TRUE(bench.temp_is_empty());
}

TEST(HostileMerge, FiftyMegabyteLineKeptWhole) {
    Bench bench;
    const std::string text = "1/1," + std::string(50 << 20, 'a');
    bench.dir.write("D.DAT", "@A\r\n1/2,b\r\n" + text + "\r\n");
    bench.dir.write("A.DAT", "@A\r\n1/3,c\r\n" + text);
    const RunResult got = bench.merge({"D.DAT", "A.DAT"});
    EXPECT_EQ(got.status, 0) << got.out;
    EXPECT_TRUE(bench.dir.read("D.DAT") == "\r\n@A\r\n\r\n" + text + "\r\n1/2,b\r\n1/3,c\r\n");
    EXPECT_TRUE(bench.temp_is_empty());
}

// A million labels, sorted, merged into a small file, merged with a small file,
// merged with itself and compared with itself: every label line stays, once, and
// the run ends in bounded time (the test's timeout). Each merge is a test of its own,
// so that they run side by side.
struct MillionLabelsCase {
    const char* name;
    std::vector<std::string> args;
    bool whole_file;  // the result is the file sorted, each label line once
};

// Named in test listings by its case, not as the bytes of the object.
void PrintTo(const MillionLabelsCase& c, std::ostream* os) { *os << c.name; }

class MillionLabels : public ::testing::TestWithParam<MillionLabelsCase> {};

TEST_P(MillionLabels, EveryLabelLineStaysOnce) {
    const MillionLabelsCase& c = GetParam();
    Bench bench;
    const std::string labels = million_labels();
    bench.dir.write("BIG.DAT", labels);
    bench.dir.write("SMALL.DAT", "@Aラベル5\r\n1/1,x\r\n");
    const RunResult got = bench.merge(c.args);
    EXPECT_EQ(got.status, 0) << got.out.substr(0, 2000);
    const std::string out = bench.dir.read("OUT.DAT");
    if (c.whole_file) {
        std::string expected;
        expected.reserve(labels.size() + 4000000);
        for (std::size_t pos = 0; pos < labels.size();) {
            const std::size_t end = labels.find("\r\n", pos) + 2;
            expected += "\r\n";
            expected.append(labels, pos, end - pos);
            expected += "\r\n";
            pos = end;
        }
        EXPECT_TRUE(out == expected) << out.substr(0, 200);
    } else {
        EXPECT_EQ(count_of(out, "\r\n@A"), 1000000u);
        EXPECT_EQ(count_of(out, "1/1,x\r\n"), 1u);
    }
    EXPECT_TRUE(bench.temp_is_empty());
}

INSTANTIATE_TEST_SUITE_P(
    HostileMerge, MillionLabels,
    ::testing::Values(MillionLabelsCase{"Sorted", {"-s", "-fBIG.DAT", "-oOUT.DAT"}, true},
                      MillionLabelsCase{"MergedWithItself", {"BIG.DAT", "BIG.DAT", "-oOUT.DAT"}, true},
                      MillionLabelsCase{"ComparedWithItself", {"-d", "BIG.DAT", "BIG.DAT", "-oOUT.DAT"}, true},
                      MillionLabelsCase{"GivenASmallAddition", {"BIG.DAT", "SMALL.DAT", "-oOUT.DAT"}, false},
                      MillionLabelsCase{"AddedToASmallFile", {"SMALL.DAT", "BIG.DAT", "-oOUT.DAT"}, false}),
    [](const ::testing::TestParamInfo<MillionLabelsCase>& info) { return std::string(info.param.name); });

// 4095 entries is the most one rebuilt label may gather; at 4096 the run stops
// with its message and the data file stays as it was. A label that is not
// rebuilt has no such limit.
TEST(HostileMerge, EntryLimit) {
    Bench bench;
    const std::string limit_message = "1つのラベルのデータ数が4095を越えています\n";
    struct Case { const char* name; int data_entries, addition_entries; bool sort_all; int status; };
    const Case cases[] = {
        {"4095 sorted", 4095, 0, true, 0},
        {"4096 sorted", 4096, 0, true, 1},
        {"4094 and 1 added", 4094, 1, false, 0},
        {"4095 and 1 added", 4095, 1, false, 1},
        {"4096 not rebuilt", 4096, 0, false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string data = label_of(c.data_entries);
        bench.dir.write("D.DAT", data);
        std::string addition = "@B\r\n";
        if (c.addition_entries) addition = "@Aラベル\r\n" + repeat("12/20,added\r\n", c.addition_entries);
        bench.dir.write("A.DAT", addition);
        std::vector<std::string> args = {"D.DAT", "A.DAT"};
        if (c.sort_all) args = {"-s", "-fD.DAT"};
        const RunResult got = bench.merge(args);
        EXPECT_EQ(got.status, c.status) << got.out;
        const std::string after = bench.dir.read("D.DAT");
        if (c.status == 0) {
            EXPECT_EQ(count_of(after, "12/20,"), static_cast<std::size_t>(c.data_entries + c.addition_entries));
        } else {
            EXPECT_EQ(got.err, limit_message) << got.out;
            EXPECT_TRUE(after == data);
        }
        EXPECT_TRUE(bench.temp_is_empty());
    }
}

// Random high bytes behind every kind of line: every line that is no deletion
// line, comment or blank reaches the sorted file, and nothing else does.
TEST(HostileMerge, HighBytesEverywhere) {
    Bench bench;
    // Lines of both encodings among them: refused, nothing written.
    bench.dir.write("D.DAT", high_bytes_file());
    const RunResult mixed = bench.merge({"-s", "-fD.DAT", "-oOUT.DAT"});
    EXPECT_EQ(mixed.status, 1);
    EXPECT_TRUE(mixed.err.starts_with("文字コードが混在しています:D.DAT（")) << mixed.err;
    EXPECT_FALSE(std::filesystem::exists(bench.dir.file("OUT.DAT")));
    EXPECT_TRUE(bench.temp_is_empty());

    const std::string data = high_bytes_file(true);
    bench.dir.write("D.DAT", data);
    const RunResult got = bench.merge({"-s", "-fD.DAT", "-oOUT.DAT"});
    ASSERT_EQ(got.status, 0) << got.out;
    std::vector<std::string> in_lines, out_lines;
    auto split = [](const std::string& text, std::vector<std::string>& lines) {
        std::string line;
        for (char c : text) {
            if (c == '\r') continue;
            if (c == '\n') {
                if (!line.empty()) lines.push_back(line);
                line.clear();
            } else {
                line += c;
            }
        }
    };
    split(data, in_lines);
    split(bench.dir.read("OUT.DAT"), out_lines);
    std::sort(in_lines.begin(), in_lines.end());
    std::sort(out_lines.begin(), out_lines.end());
    for (const auto& line : out_lines) {
        EXPECT_TRUE(std::binary_search(in_lines.begin(), in_lines.end(), line));
    }
    // No line here begins with '#'; deletion lines may take lines away, and
    // duplicates go: at least every distinct line that is no deletion line's
    // target and no deletion line stays, and no line stays twice within a label.
    EXPECT_LE(out_lines.size(), in_lines.size());
    EXPECT_GT(out_lines.size(), in_lines.size() / 2);
    EXPECT_TRUE(bench.temp_is_empty());
}

// FIFOs as inputs: the run either merges what came through or fails with its
// message; the data file is never lost and nothing stays in TEMP.
TEST(HostileMerge, FifoInputs) {
    Bench bench;
    const std::string data = "@A\r\n1/1,x\r\n";
    const std::string fifo = bench.dir.file("in.fifo");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const std::vector<std::vector<std::string>> runs = {
        {"D.DAT", "in.fifo"},
        {"in.fifo", "D.DAT", "-oOUT.DAT"},
        {"-s", "-fin.fifo", "-oOUT.DAT"},
    };
    for (const auto& args : runs) {
        SCOPED_TRACE(args[0] + " " + args[1]);
        bench.dir.write("D.DAT", data);
        std::thread writer = feed_fifo(fifo, "@A\r\n1/2,y\r\n");
        const RunResult got = bench.merge(args);
        writer.join();
        EXPECT_TRUE(got.status == 0 || got.status == 1) << got.status;
        const std::string after = bench.dir.read("D.DAT");
        if (got.status == 1) {
            EXPECT_TRUE(after == data) << after;
        }
        EXPECT_NE(after.find("1/1,x"), std::string::npos);
        EXPECT_TRUE(bench.temp_is_empty());
        struct stat info;
        EXPECT_EQ(stat(fifo.c_str(), &info), 0);
        EXPECT_TRUE(S_ISFIFO(info.st_mode)) << "the FIFO was replaced";
    }
}

}  // namespace
}  // namespace kalvio::testing
