// Standard output that can't take what the programs write: the null device that is
// always full, a file-size limit, a small file system that fills up, a pipe whose
// reader has gone while SIGPIPE is ignored. A listing cut short is a failure: the
// message, status 1, and what was written is the start of the whole listing.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <sys/mount.h>
#include <unistd.h>
#include <vector>

#include "merge/kvmerge_run.h"
#include "util/run_program.h"

namespace kalvio::testing {
namespace {

constexpr const char* moment = "2026-12-20 12:00:00";

const std::string no_room = "標準出力に書き込めません（空きがありません）\n";
const std::string too_big = "標準出力に書き込めません（ファイルが大きすぎます）\n";
const std::string pipe_gone = "標準出力に書き込めません（Broken pipe）\n";

// An entry on every day: 3000 days make a listing of some 600 KiB, far past any
// buffer of the program's or a pipe's.
std::string every_day() {
    std::string s = "@Aまいにち\r\n";
    for (const char* day : {"日", "月", "火", "水", "木", "金", "土"}) {
        s += std::string("*") + day + "/,毎日の予定 " + day + "\r\n";
    }
    return s;
}

// kalvio on the fixture, through the shell: `setup` first (a ulimit, a trap), then the
// program with `tail` after it (redirections, a pipe).
RunRequest viewer_request(const ScratchDir& dir, const std::vector<std::string>& args, const std::string& setup = "",
                          const std::string& tail = "") {
    RunRequest r;
    r.program = "/bin/sh";
    r.args = {"-c", setup + " \"$0\" \"$@\" " + tail, kalvio_binary()};
    r.args.insert(r.args.end(), args.begin(), args.end());
    r.env = {"LC_ALL=C", "TZ=JST-9", "PATH=/usr/bin:/bin"};
    r.cwd = dir.path();
    r.faketime = moment;
    return r;
}

const std::vector<std::string> long_listing = {"-a3000", "KALVIO.DAT"};

class ViewerWriteFailure : public ::testing::Test {
protected:
    void SetUp() override {
        if (faketime_library().empty()) GTEST_SKIP() << "libfaketime is not installed";
        dir_.write("KALVIO.DAT", every_day());
        const RunResult whole = run_program(viewer_request(dir_, long_listing));
        ASSERT_EQ(whole.status, 0) << whole.err;
        ASSERT_EQ(whole.err, "");
        ASSERT_GT(whole.out.size(), 300000u);
        full_ = whole.out;
    }

    // The run ended with the message and status 1, and `written` is a true start of
    // the whole listing, short of its end.
    void expect_cut(const RunResult& got, const std::string& message, const std::string& written) {
        EXPECT_EQ(got.err, message);
        EXPECT_EQ(got.status, 1);
        EXPECT_LT(written.size(), full_.size());
        EXPECT_TRUE(full_.starts_with(written)) << written.size();
    }

    ScratchDir dir_;
    std::string full_;
};

TEST_F(ViewerWriteFailure, ToTheFullDevice) {
    const RunResult got = run_program(viewer_request(dir_, long_listing, "", "> /dev/full"));
    expect_cut(got, no_room, "");
    // A short listing fails as well: it fails once the program lets go of it.
    const RunResult one_day = run_program(viewer_request(dir_, {"-t010", "KALVIO.DAT"}, "", "> /dev/full"));
    EXPECT_EQ(one_day.err, no_room);
    EXPECT_EQ(one_day.status, 1);
}

TEST_F(ViewerWriteFailure, PastTheFileSizeLimit) {
    // 64 blocks: 32 KiB for the shell's 512-byte blocks, 64 KiB for 1024-byte ones.
    const RunResult got = run_program(viewer_request(dir_, long_listing, "ulimit -f 64 &&", "> OUT.TXT"));
    const std::string written = dir_.read("OUT.TXT");
    expect_cut(got, too_big, written);
    EXPECT_GE(written.size(), 32768u);
}

TEST_F(ViewerWriteFailure, OntoAFullFileSystem) {
    if (geteuid() != 0) GTEST_SKIP() << "mounting a file system needs root";
    const std::string small = dir_.file("small");
    std::filesystem::create_directory(small);
    if (mount("tmpfs", small.c_str(), "tmpfs", 0, "size=64k") != 0) {
        GTEST_SKIP() << "no tmpfs can be mounted here: " << std::strerror(errno);
    }
    const RunResult got = run_program(viewer_request(dir_, long_listing, "", "> small/OUT.TXT"));
    const std::string written = dir_.read("small/OUT.TXT");
    umount2(small.c_str(), MNT_DETACH);
    expect_cut(got, no_room, written);
    EXPECT_GT(written.size(), 0u);
}

TEST_F(ViewerWriteFailure, IntoAPipeWhoseReaderHasGone) {
    // The shell's ignored SIGPIPE is the program's from its start.
    const RunResult got = run_program(viewer_request(
        dir_, long_listing, "trap '' PIPE; {", "; echo \" status $?\" >&2; } | head -c 1000"));
    EXPECT_EQ(got.err, pipe_gone + " status 1\n");
    EXPECT_EQ(got.out, full_.substr(0, 1000));
}

TEST_F(ViewerWriteFailure, UsageAndVersionToTheFullDevice) {
    for (const char* option : {"-h", "-?", "--help", "--version"}) {
        SCOPED_TRACE(option);
        const RunResult got = run_program(viewer_request(dir_, {option}, "", "> /dev/full"));
        EXPECT_EQ(got.err, no_room);
        EXPECT_EQ(got.status, 1);
        // The same to a terminal that takes them, as before.
        const RunResult shown = run_program(viewer_request(dir_, {option}));
        EXPECT_EQ(shown.err, "");
        EXPECT_EQ(shown.status, std::string(option).starts_with("--") ? 0 : 1);
    }
}

// kvmerge's messages are its report: one that can't be written stops the run before
// its output replaces anything.
TEST(MergeWriteFailure, ProgressLinesThatCantBeWritten) {
    struct Case {
        const char* name;
        std::string setup, tail, err;
        int status;  // the shell's: in a pipe, the status of its last command
    };
    const Case cases[] = {
        {"the full device", "", "> /dev/full", no_room, 1},
        // The reader is gone before the first write.
        {"a pipe whose reader has gone", "trap '' PIPE; { sleep 0.2;", "; echo \" status $?\" >&2; } | true",
         pipe_gone + " status 1\n", 0},
    };
    for (const Case& c : cases) {
        for (const std::vector<std::string>& args :
             {std::vector<std::string>{"D.DAT", "A.DAT"}, std::vector<std::string>{"-s", "-fD.DAT"},
              std::vector<std::string>{"-d", "-oOUT.DAT", "D.DAT", "A.DAT"}}) {
            SCOPED_TRACE(std::string(c.name) + " " + args[0]);
            MergeBench bench;
            const std::string data = dos("@A\n2\n#c\n3\n"), addition = dos("@A\n1\n");
            bench.put("D.DAT", data);
            bench.put("A.DAT", addition);
            RunRequest r = bench.request(args);
            std::vector<std::string> shell = {"-c", c.setup + " \"$0\" \"$@\" " + c.tail, r.program};
            shell.insert(shell.end(), args.begin(), args.end());
            r.program = "/bin/sh";
            r.args = shell;
            const RunResult got = run_program(r);
            EXPECT_EQ(got.err, c.err);
            EXPECT_EQ(got.status, c.status);
            EXPECT_EQ(bench.files(), (FileMap{{"A.DAT", addition}, {"D.DAT", data}}));
            EXPECT_TRUE(files_in(bench.temp()).empty());
        }
    }
    // --help, -h and --version alike.
    for (const char* option : {"--help", "-h", "--version"}) {
        SCOPED_TRACE(option);
        MergeBench bench;
        RunRequest r = bench.request({option});
        r.args = {"-c", "\"$0\" \"$@\" > /dev/full", r.program, option};
        r.program = "/bin/sh";
        const RunResult got = run_program(r);
        EXPECT_EQ(got.err, no_room);
        EXPECT_EQ(got.status, 1);
    }
}

}  // namespace
}  // namespace kalvio::testing
