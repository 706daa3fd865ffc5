// kvcheck's command line as a user meets it: which files it reads, what it prints
// where, and how it ends.
#include <gtest/gtest.h>

#include <string>
#include <sys/stat.h>
#include <vector>

#include "common/version.h"
#include "check/kvcheck_run.h"
#include "util/run_program.h"
#include "util/text.h"

namespace kalvio::testing {
namespace {

// Each test starts the built kvcheck as a separate process and compares its standard output,
// standard error and exit status with what is expected. This helper runs it directly with a small
// fixed environment; the full-device test builds its own request because it needs a shell
// redirection. Input files live in a ScratchDir that is also the working directory, so reports
// carry the short relative names. Expected messages are written as UTF-8 literals and pass through
// to_cp932, except under a UTF-8 locale.
RunResult run_kvcheck(std::vector<std::string> args, std::vector<std::string> env = {}, std::string cwd = {},
                      std::string stdin_bytes = {}) {
    RunRequest r;
    r.program = kvcheck_binary();
    r.args = std::move(args);
    // `env` comes first: of two settings of a name, the first counts.
    r.env = std::move(env);
    r.env.insert(r.env.end(), {"LC_ALL=C", "PATH=/usr/bin:/bin"});
    r.cwd = std::move(cwd);
    r.stdin_bytes = std::move(stdin_bytes);
    return run_program(r);
}

const std::string bad_line = "13/1,x\r\n";
// Starts at the colon after the file name, so a test puts the name as kvcheck was given it in
// front: "BAD.DAT" gives "BAD.DAT:1: ...", and standard input gives "-:1: ...".
const std::string bad_report = ":1: " + to_cp932(utf8(u8"エラー: 月が 13 です。この行はどの日にも表示されません")) + "\n";

TEST(KvcheckCommandLine, TheSampleSchedulesAreClean) {
    for (const char* sample : {KALVIO_SAMPLE, KALVIO_SAMPLE_SJIS}) {
        const RunResult r = run_kvcheck({sample});
        EXPECT_EQ(r.status, 0) << sample;
        EXPECT_EQ(r.out, "") << sample;
        EXPECT_EQ(r.err, "") << sample;
    }
}

TEST(KvcheckCommandLine, FilesInTheirOrderAndTheWorstStatus) {
    ScratchDir dir;
    dir.write("GOOD.DAT", "1/1,x\r\n");
    dir.write("BAD.DAT", bad_line);
    struct Case {
        std::vector<std::string> args;
        std::string out;
        std::string err;
        int status;
    };
    const std::string missing = to_cp932(utf8(u8"kvcheck: NO.DAT が開けません（ファイルがありません）\n"));
    const std::string folder = to_cp932(utf8(u8"kvcheck: . が開けません（フォルダです）\n"));
    // Status 0 means nothing to report, 1 a finding and 2 a file that couldn't be read. The
    // highest wins: NO.DAT (2) with BAD.DAT (1) ends in 2.
    const Case cases[] = {
        {{"GOOD.DAT"}, "", "", 0},
        {{"BAD.DAT"}, "BAD.DAT" + bad_report, "", 1},
        {{"BAD.DAT", "GOOD.DAT", "BAD.DAT"}, "BAD.DAT" + bad_report + "BAD.DAT" + bad_report, "", 1},
        // A file that can't be read is told and passed over; the others are checked.
        {{"NO.DAT", "BAD.DAT"}, "BAD.DAT" + bad_report, missing, 2},
        {{"GOOD.DAT", "."}, "", folder, 2},
        // After "--" every argument is a file; "-" is standard input.
        {{"--", "-h"}, "", to_cp932(utf8(u8"kvcheck: -h が開けません（ファイルがありません）\n")), 2},
        {{"-"}, "-" + bad_report, "", 1},
    };
    for (const Case& c : cases) {
        // The count tells apart cases with the same first argument, such as BAD.DAT alone (1) and
        // BAD.DAT first of three (3).
        SCOPED_TRACE(c.args[0] + " ... (" + std::to_string(c.args.size()) + ")");
        // Every case gets bad_line on standard input, so one that read it without "-" would show
        // an extra report.
        const RunResult r = run_kvcheck(c.args, {}, dir.path(), bad_line);
        EXPECT_EQ(r.out, c.out);
        EXPECT_EQ(r.err, c.err);
        EXPECT_EQ(r.status, c.status);
    }
}

// As compilers end: 1 when an error is reported (a line never shown, or a file that
// kvmerge refuses), 0 when only warnings are, 2 on a failure; with -W (or
// --warnings-are-errors) a warning counts as an error.
TEST(KvcheckCommandLine, ExitStatusOfWarningsAndErrors) {
    ScratchDir dir;
    dir.write("GOOD.DAT", "1/1,x\r\n");
    dir.write("WARN.DAT", "@A\r\n1/1,x\r\n\r\n2/2,y\r\n");  // a blank line inside a label
    dir.write("ERR.DAT", bad_line);
    dir.write("BOTH.DAT", "@A\r\n1/1,x\r\n\r\n13/1,y\r\n");
    dir.write("NUL.DAT", std::string("1/1,x\0y\r\n", 9));  // shown, but kvmerge refuses the file
    const std::string warning = ":3: " + to_cp932(utf8(u8"警告: ")), error = ":1: " + to_cp932(utf8(u8"エラー: "));
    struct Case {
        std::vector<std::string> args;
        int status;
    };
    const Case cases[] = {
        {{"GOOD.DAT"}, 0},
        {{"WARN.DAT"}, 0},
        {{"ERR.DAT"}, 1},
        {{"BOTH.DAT"}, 1},
        {{"WARN.DAT", "ERR.DAT"}, 1},
        {{"NUL.DAT"}, 1},
        {{"-W", "WARN.DAT"}, 1},
        {{"WARN.DAT", "--warnings-are-errors"}, 1},
        {{"-W", "GOOD.DAT"}, 0},
        {{"-W", "ERR.DAT"}, 1},
        {{"WARN.DAT", "NO.DAT"}, 2},
        {{"-W", "WARN.DAT", "NO.DAT"}, 2},
        // After "--" it is a file name like any other.
        {{"WARN.DAT", "--", "-W"}, 2},
    };
    for (const Case& c : cases) {
        std::string shown;
        for (const auto& a : c.args) shown += a + " ";
        SCOPED_TRACE(shown);
        const RunResult r = run_kvcheck(c.args, {}, dir.path());
        EXPECT_EQ(r.status, c.status) << r.out << r.err;
    }
    // The reports are the same whatever the status.
    const RunResult plain = run_kvcheck({"WARN.DAT"}, {}, dir.path());
    EXPECT_TRUE(plain.out.starts_with("WARN.DAT" + warning)) << plain.out;
    EXPECT_EQ(run_kvcheck({"-W", "WARN.DAT"}, {}, dir.path()).out, plain.out);
    const RunResult both = run_kvcheck({"BOTH.DAT"}, {}, dir.path());
    EXPECT_NE(both.out.find("BOTH.DAT" + warning), std::string::npos) << both.out;
    EXPECT_NE(both.out.find(to_cp932(utf8(u8"エラー: 月が 13 です"))), std::string::npos) << both.out;
    EXPECT_TRUE(run_kvcheck({"ERR.DAT"}, {}, dir.path()).out.starts_with("ERR.DAT" + error));
}

// The usage screen and the version line are output like the reports: one that can't
// be written is a failure.
TEST(KvcheckCommandLine, UsageAndVersionThatCantBeWritten) {
    for (const char* option : {"--help", "-h", "--version"}) {
        SCOPED_TRACE(option);
        RunRequest r;
        r.program = "/bin/sh";
        r.args = {"-c", "\"$0\" \"$@\" > /dev/full", kvcheck_binary(), option};
        r.env = {"LC_ALL=C", "PATH=/usr/bin:/bin"};
        const RunResult full = run_program(r);
        EXPECT_EQ(full.err, to_cp932(utf8(u8"kvcheck: 標準出力に書き込めません（空きがありません）\n")));
        EXPECT_EQ(full.status, 2);
    }
}

TEST(KvcheckCommandLine, WithoutAFileTheDefaultSchedule) {
    ScratchDir dir;
    // mkdir makes one level at a time, so the parent comes first.
    ASSERT_EQ(mkdir(dir.file("data").c_str(), 0700), 0);
    ASSERT_EQ(mkdir(dir.file("data/kalvio").c_str(), 0700), 0);
    dir.write("data/kalvio/KALVIO.DAT", bad_line);
    // HOME leads nowhere here, so the schedule can only be found through XDG_DATA_HOME.
    const RunResult r = run_kvcheck({}, {"XDG_DATA_HOME=" + dir.file("data"), "HOME=/nonexistent"}, dir.path());
    EXPECT_EQ(r.out, dir.file("data/kalvio/KALVIO.DAT") + bad_report);
    EXPECT_EQ(r.status, 1);

    // With XDG_DATA_HOME left out, the path is built from HOME. That folder is never made, so the
    // error shows the path tried.
    const RunResult none = run_kvcheck({}, {"HOME=" + dir.file("home")}, dir.path());
    EXPECT_EQ(none.err, to_cp932(utf8(u8"kvcheck: ")) + dir.file("home") + "/.local/share/kalvio/KALVIO.DAT" +
                            to_cp932(utf8(u8" が開けません（ファイルがありません）\n")));
    EXPECT_EQ(none.status, 2);
}

TEST(KvcheckCommandLine, HelpVersionAndUnknownOptions) {
    const RunResult version = run_kvcheck({"NO.DAT", "--version", "--help"});
    EXPECT_EQ(version.out, "kvcheck " KALVIO_VERSION "\n");
    EXPECT_EQ(version.err, "");
    EXPECT_EQ(version.status, 0);

    for (const char* help : {"--help", "-h", "-?"}) {
        SCOPED_TRACE(help);
        const RunResult r = run_kvcheck({help}, {"HOME=/home/me"});
        EXPECT_TRUE(r.out.starts_with(to_cp932(utf8(u8"使い方: kvcheck [データファイル...]\n")))) << r.out;
        EXPECT_NE(r.out.find("/home/me/.local/share/kalvio/KALVIO.DAT\n"), std::string::npos);
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(r.status, 0);
    }

    const RunResult unknown = run_kvcheck({"-x", "NO.DAT"});
    EXPECT_TRUE(unknown.err.starts_with(to_cp932(utf8(u8"kvcheck: 知らないオプションです: -x\n使い方:")))) << unknown.err;
    EXPECT_EQ(unknown.out, "");
    EXPECT_EQ(unknown.status, 2);
}

TEST(KvcheckCommandLine, UnwrittenReportsAreAFailure) {
    ScratchDir dir;
    dir.write("BAD.DAT", bad_line);
    RunRequest r;
    r.program = "/bin/sh";
    // The shell takes the argument after the command string as $0, so the program's path needs no
    // quoting inside the command. Writes to /dev/full fail for lack of space, which turns the
    // finding's status 1 into 2.
    r.args = {"-c", "\"$0\" BAD.DAT > /dev/full", kvcheck_binary()};
    r.env = {"LC_ALL=C", "PATH=/usr/bin:/bin"};
    r.cwd = dir.path();
    const RunResult full = run_program(r);
    EXPECT_EQ(full.err, to_cp932(utf8(u8"kvcheck: 標準出力に書き込めません（空きがありません）\n")));
    EXPECT_EQ(full.status, 2);
}

TEST(KvcheckCommandLine, NamesAndTextsInAUtf8Locale) {
    ScratchDir dir;
    // File names keep their bytes; the messages come in UTF-8.
    const std::string name = utf8(u8"予定.DAT");
    dir.write(name, bad_line);
    const RunResult r = run_kvcheck({name}, {"LC_ALL=C.UTF-8"}, dir.path());
    // bad_report can't be used here, since it holds CP932 bytes.
    EXPECT_EQ(r.out, name + utf8(u8":1: エラー: 月が 13 です。この行はどの日にも表示されません\n"));
    EXPECT_EQ(r.status, 1);
    const RunResult missing = run_kvcheck({utf8(u8"ない.DAT")}, {"LC_ALL=C.UTF-8"}, dir.path());
    EXPECT_EQ(missing.err, utf8(u8"kvcheck: ない.DAT が開けません（ファイルがありません）\n"));
}

}  // namespace
}  // namespace kalvio::testing
