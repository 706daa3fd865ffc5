// kvcheck on files made by someone who means harm, and on inputs without end: no byte
// of the file takes over the terminal, memory stays small however many reports, every
// input ends, and what kvmerge would refuse is named.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "check/kvcheck_run.h"
#include "util/run_program.h"
#include "util/text.h"

namespace kalvio::testing {
namespace {

// A shell line run with kvcheck's path as $K, ended by force after 60 s.
RunResult run_shell(const std::string& script, const std::string& cwd, const std::string& locale = "C",
                    const std::string& stdin_bytes = {}) {
    RunRequest r;
    r.program = "/bin/sh";
    r.args = {"-c", script};
    r.env = {"LC_ALL=" + locale, "PATH=/usr/bin:/bin", "K=" + kvcheck_binary(), "KALVIO=" + kalvio_binary()};
    r.cwd = cwd;
    r.stdin_bytes = stdin_bytes;
    return run_program(r);
}

const std::string month_13 = to_cp932(utf8(u8"エラー: 月が 13 です。この行はどの日にも表示されません"));

// The bytes that may stand in a report: no control byte but its line end, and in UTF-8
// no control character of U+0080 to U+009F.
void expect_no_control(const std::string& out, bool utf8_out) {
    for (std::size_t i = 0; i < out.size(); ++i) {
        const auto c = static_cast<unsigned char>(out[i]);
        EXPECT_FALSE((c < 0x20 && c != '\n') || c == 0x7F) << "control byte " << int(c) << " at " << i;
        if (utf8_out && c == 0xC2 && i + 1 < out.size()) {
            const auto d = static_cast<unsigned char>(out[i + 1]);
            EXPECT_FALSE(d >= 0x80 && d <= 0x9F) << "C1 control at " << i;
        }
    }
}

TEST(KvcheckHardening, NoEscapeSequenceReachesTheTerminal) {
    ScratchDir dir;
    // A lead byte before a control byte is no character with it.
    const std::string lines[] = {
        "\x81\x1b]2;TITLE\x81\x07/1,x",
        "\x81\x1b]52;c;cHduZWQ=\x81\x07/1,x",
        "\x81\x1b[2J/1,x",
        "\xe0\x1b[31m/1,x",
        "*\x81\x1b[2J/,x",
        "\x81\x9b" "2J/1,x",       // a pair in CP932; 9Bh is CSI to an 8-bit terminal only alone
        "\x9b" "2J/1,x",           // alone
        "\xc2\x9b" "2J/1,x",       // U+009B in UTF-8
        "1/1,x\n@A\n@\x81\x1b]0;t\x07",
    };
    std::string file;
    for (const std::string& l : lines) file += l + "\r\n";
    dir.write("EVIL.DAT", file);
    for (const char* locale : {"C", "C.UTF-8"}) {
        SCOPED_TRACE(locale);
        const RunResult r = run_shell("exec \"$K\" EVIL.DAT", dir.path(), locale);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err, "");
        expect_no_control(r.out, std::string(locale) != "C");
        // Every line but the comment-free label lines gave a report.
        EXPECT_GE(std::count(r.out.begin(), r.out.end(), '\n'), 8) << r.out;
    }
    const RunResult r = run_shell("exec \"$K\" EVIL.DAT", dir.path());
    // The quoted month shows the lone lead byte as '?', then the control byte as '?'.
    EXPECT_NE(r.out.find(to_cp932(utf8(u8"月「")) + "??]2;TITLE??" + to_cp932(utf8(u8"」"))), std::string::npos)
        << r.out;
}

// An address-space limit for a run, in KiB: none under the sanitizers, whose runtime
// reserves more than any limit (the memory itself is measured by the bench).
std::string address_space_limit(long kib) {
#if defined(__SANITIZE_ADDRESS__)
    (void)kib;
    return "";
#else
    return "ulimit -v " + std::to_string(kib) + "; ";
#endif
}

TEST(KvcheckHardening, ReportsInLineOrderWithSmallMemory) {
    ScratchDir dir;
    // 300,000 bad lines and, inside a label, a blank line whose report waits for the
    // entry after 200,000 comments, which are reported after it. Under a 48 MiB address space, which the reports
    // kept in memory would need many times over.
    std::string file;
    for (int i = 0; i < 300000; ++i) file += "13/1,x\r\n";
    file += "@A\r\n1/1,a\r\n\r\n";
    for (int i = 0; i < 200000; ++i) file += "#c\r\n";
    file += "1/2,b\r\n";
    dir.write("MANY.DAT", file);
    const RunResult r = run_shell(address_space_limit(49152) + "exec \"$K\" MANY.DAT", dir.path());
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "");
    const std::vector<ParsedReport> reports = parse_reports(r.out);
    ASSERT_EQ(reports.size(), 300000u + 1u + 200000u);
    EXPECT_EQ(reports[300000].line, 300003u);
    EXPECT_EQ(reports[300000].finding, check::Finding::blank_in_label);
    EXPECT_EQ(reports[300001].finding, check::Finding::comment_in_label);
    for (std::size_t i = 1; i < reports.size(); ++i) {
        ASSERT_LT(reports[i - 1].line, reports[i].line) << i;
    }
    EXPECT_EQ(reports.back().line, 500003u);
}

TEST(KvcheckHardening, TheEndMarkComesFirstOfItsLineFromAFileOrAPipe) {
    ScratchDir dir;
    const std::string file = "1/1,a\r\n13/1,x\x1a" "after\r\n";
    dir.write("END.DAT", file);
    const std::string end_mark = to_cp932(utf8(u8"エラー: 1Ah（Ctrl-Z）でファイルが終わります。ここから後の行はどれも表示されません"));
    const RunResult from_file = run_shell("exec \"$K\" END.DAT", dir.path());
    EXPECT_EQ(from_file.out, "END.DAT:2: " + end_mark + "\nEND.DAT:2: " + month_13 + "\n");
    const RunResult from_pipe = run_shell("cat END.DAT | \"$K\" -", dir.path());
    EXPECT_EQ(from_pipe.out, "-:2: " + end_mark + "\n-:2: " + month_13 + "\n");
    EXPECT_EQ(from_pipe.status, 1);
}

TEST(KvcheckHardening, ALabelPastKvmergesLimitIsAnError) {
    ScratchDir dir;
    const auto label = [](int entries) {
        std::string file = "@A\r\n#comments and blank lines are no entries\r\n\r\n";
        for (int i = 0; i < entries; ++i) file += "1/1,e" + std::to_string(i) + "\r\n";
        return file + "@B\r\n1/1,b\r\n";
    };
    dir.write("FITS.DAT", label(4095));
    dir.write("OVER.DAT", label(5000));
    const RunResult fits = run_shell("exec \"$K\" FITS.DAT", dir.path());
    const std::vector<ParsedReport> fit_reports = parse_reports(fits.out);
    for (const ParsedReport& report : fit_reports) EXPECT_NE(report.finding, check::Finding::label_entry_limit);
    const RunResult over = run_shell("exec \"$K\" OVER.DAT", dir.path());
    EXPECT_EQ(over.status, 1);
    std::vector<ParsedReport> limits;
    for (const ParsedReport& report : parse_reports(over.out)) {
        if (report.finding == check::Finding::label_entry_limit) limits.push_back(report);
    }
    ASSERT_EQ(limits.size(), 1u) << over.out.substr(0, 300);
    EXPECT_EQ(limits[0].line, 3u + 4096u);  // the 4096th entry
    EXPECT_EQ(limits[0].severity, to_cp932(utf8(u8"エラー")));
    EXPECT_EQ(limits[0].text, to_cp932(utf8(u8"1 行目のラベルの予定が 4095 を越えます。kalvio は表示しますが、"
                                            u8"kvmerge はこのファイルをマージしません")));
    // kvmerge agrees on both.
    for (const char* name : {"FITS.DAT", "OVER.DAT"}) {
        RunRequest m;
        m.program = kvmerge_binary();
        m.args = {"-s", std::string("-f") + name, "-oOUT.DAT"};
        m.env = {"LC_ALL=C", "PATH=/usr/bin:/bin", "TMPDIR=" + dir.path()};
        m.cwd = dir.path();
        EXPECT_EQ(run_program(m).status, std::string(name) == "OVER.DAT" ? 1 : 0) << name;
    }
}

TEST(KvcheckHardening, StandardInputFromWhereItStandsAndOnce) {
    ScratchDir dir;
    dir.write("TWO.DAT", "13/1,x\r\n13/2,y\r\n");
    // The first line already read by someone else.
    const RunResult rest = run_shell("{ head -c 8 >/dev/null; \"$K\" -; } < TWO.DAT", dir.path());
    EXPECT_EQ(rest.out, "-:1: " + month_13 + "\n");
    const RunResult twice = run_shell("exec \"$K\" - TWO.DAT - < TWO.DAT", dir.path());
    EXPECT_EQ(twice.out, "-:1: " + month_13 + "\n-:2: " + month_13 + "\nTWO.DAT:1: " + month_13 + "\nTWO.DAT:2: " +
                             month_13 + "\n");
    const RunResult piped = run_shell("cat TWO.DAT | \"$K\" - -", dir.path());
    EXPECT_EQ(piped.out, "-:1: " + month_13 + "\n-:2: " + month_13 + "\n");
}

// Each input is read to at most 1 GiB: these runs write that much to a temporary file.
TEST(KvcheckHardening, EndlessInputsEnd) {
    ScratchDir dir;
    const std::string too_big = to_cp932(utf8(u8"が読めません（ファイルが大きすぎます）\n"));
    struct Case {
        std::string script, err;
    } cases[] = {
        {"exec timeout -s KILL 120 \"$K\" /dev/zero", "kvcheck: /dev/zero " + too_big},
        {"exec timeout -s KILL 120 \"$K\" - < /dev/zero", "kvcheck: - " + too_big},
        {address_space_limit(262144) + "yes 13/1,x 2>/dev/null | timeout -s KILL 120 \"$K\" -", "kvcheck: - " + too_big},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        const RunResult r = run_shell(c.script, dir.path());
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.err, c.err);
    }
}

}  // namespace
}  // namespace kalvio::testing
