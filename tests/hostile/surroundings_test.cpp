// Both programs started in surroundings that work against them: standard streams
// closed, a file-size limit, a memory limit, endless input, a signal at any moment.
// Whatever happens, a run ends with its message and status, the data file as it was
// and nothing left behind.
#include <gtest/gtest.h>

#include <csignal>
#include <regex>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "merge/kvmerge_run.h"
#include "util/run_program.h"

namespace kalvio::testing {
namespace {

// A Sunday; yesterday, today and tomorrow are 12/19, 12/20 and 12/21.
constexpr const char* moment = "2026-12-20 12:00:00";

// The request run through the shell, as a user's command line would run it: `setup`
// first (say a ulimit), then the program with `redirections`.
RunRequest through_shell(RunRequest r, const std::string& setup, const std::string& redirections) {
    std::vector<std::string> args = {"-c", setup + " exec \"$0\" \"$@\" " + redirections, r.program};
    args.insert(args.end(), r.args.begin(), r.args.end());
    r.program = "/bin/sh";
    r.args = args;
    return r;
}

// The listing with today's clock blanked, for comparing runs a moment apart.
std::string without_clock(const std::string& listing) {
    return std::regex_replace(listing, std::regex("[0-9 ]+時[0-9 ]+分"), "--時--分");
}

// Enough lines for several pages of -m5, and then a comment longer than one read
// of the file, all 'q': a pager that reads its keys from the data file meets one.
std::string schedule_of_pages() {
    std::string s = "@Aしごと\r\n";
    for (int i = 0; i < 12; ++i) s += "12/20,予定その" + std::to_string(i) + "\r\n";
    return s + "12/19,きのうの予定\r\n12/21,あしたの予定\r\n#" + std::string(200000, 'q') + "\r\n";
}

// A standard stream closed at start is as good as one on /dev/null: no file of the
// program's is taken for it. With standard input closed the pager must not read its
// keys from the data file; with standard output closed the listing must not land in
// a file of its own; with standard error closed no prompt or message may either.
TEST(ClosedStreams, ViewerListsAsWithTheNullDevice) {
    ScratchDir dir;
    dir.write("KALVIO.DAT", schedule_of_pages());
    for (int fd : {0, 1, 2}) {
        SCOPED_TRACE("descriptor " + std::to_string(fd));
        RunRequest r;
        r.program = kalvio_binary();
        r.args = {"-m5", "KALVIO.DAT"};
        r.env = {"LC_ALL=C", "TZ=JST-9", "PATH=/usr/bin:/bin"};
        r.cwd = dir.path();
        // No fake clock here: its library opens a file of its own before the program
        // starts, which takes a closed descriptor first.
        // A terminal for the listing, so that the pager pauses; without a controlling
        // terminal it reads its keys from standard input.
        r.stdout_terminal = fd != 1;
        const std::string stream = fd == 0 ? "" : std::to_string(fd);
        const RunResult closed = run_program(through_shell(r, "", stream + "<&-"));
        const RunResult null_device = run_program(through_shell(r, "", stream + (fd == 0 ? "</dev/null" : ">/dev/null")));
        EXPECT_EQ(closed.status, null_device.status);
        EXPECT_EQ(without_clock(closed.out), without_clock(null_device.out));
        EXPECT_EQ(closed.err, null_device.err);
        if (fd != 1) {
            EXPECT_NE(null_device.out.find("予定その11"), std::string::npos) << null_device.out << null_device.err;
        }
        EXPECT_EQ(dir.read("KALVIO.DAT"), schedule_of_pages());
    }
}

TEST(ClosedStreams, MergeRunsAsWithTheNullDevice) {
    struct Case {
        const char* name;
        std::vector<std::string> args;
    };
    const Case cases[] = {
        {"a merge", {"D.DAT", "A.DAT"}},
        {"a failure", {"D.DAT", "NONE.DAT"}},
    };
    for (const auto& c : cases) {
        for (int fd : {0, 1, 2}) {
            SCOPED_TRACE(std::string(c.name) + ", descriptor " + std::to_string(fd));
            MergeOutcome outcome[2];
            for (int closed = 0; closed < 2; ++closed) {
                MergeBench bench;
                bench.put("D.DAT", dos("@A\n2\n3\n"));
                bench.put("A.DAT", dos("@A\n1\n"));
                const std::string stream = fd == 0 ? "" : std::to_string(fd);
                const std::string redirection = closed ? stream + "<&-" : stream + (fd == 0 ? "</dev/null" : ">/dev/null");
                MergeOutcome& o = outcome[closed];
                o.run = run_program(through_shell(bench.request(c.args), "", redirection));
                o.files = bench.files();
                o.temp_left = files_in(bench.temp());
            }
            EXPECT_EQ(outcome[1].run.status, outcome[0].run.status);
            EXPECT_EQ(outcome[1].run.out, outcome[0].run.out);
            EXPECT_EQ(outcome[1].run.err, outcome[0].run.err);
            EXPECT_EQ(outcome[1].files, outcome[0].files);
            EXPECT_TRUE(outcome[1].temp_left.empty());
        }
    }
}

// A file-size limit below what the run writes: the write fails, and the run ends
// with its write failure instead of being killed by the limit's signal.
TEST(FileSizeLimit, MergeFailsWithItsMessage) {
    std::string data = "@A\n";
    for (int n = 0; n < 10000; ++n) data += std::to_string(10000 + n) + ",予定\n";
    data = dos(data);
    MergeBench bench;
    bench.put("D.DAT", data);
    bench.put("A.DAT", dos("@A\n1\n"));
    const RunResult got = run_program(through_shell(bench.request({"D.DAT", "A.DAT"}), "ulimit -f 64 &&", ""));
    EXPECT_EQ(got.status, 1);
    EXPECT_NE((got.out + got.err).find("データが書き込めません"), std::string::npos) << got.out << got.err;
    EXPECT_EQ(bench.get("D.DAT"), data);
    EXPECT_EQ(bench.files().size(), 2u);
    EXPECT_TRUE(files_in(bench.temp()).empty());
}

}  // namespace
}  // namespace kalvio::testing
