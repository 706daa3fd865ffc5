// Both programs started in surroundings that work against them: standard streams
// closed, a file-size limit, a memory limit, endless input, a signal at any moment.
// Whatever happens, a run ends with its message and status, the data file as it was
// and nothing left behind.
#include <gtest/gtest.h>

#include <cctype>
#include <csignal>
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
// Written out by hand: <regex> draws a false uninitialised-use warning from the
// sanitizer build's compiler.
std::string without_clock(const std::string& listing) {
    const std::string hour = "時", minute = "分";
    auto run_end = [&](std::size_t p) {
        while (p < listing.size() && (std::isdigit(static_cast<unsigned char>(listing[p])) || listing[p] == ' '))
            ++p;
        return p;
    };
    std::string out;
    std::size_t i = 0;
    while (i < listing.size()) {
        std::size_t j = run_end(i);
        if (j == i) {
            out += listing[i++];
            continue;
        }
        if (listing.compare(j, hour.size(), hour) == 0) {
            std::size_t m = j + hour.size(), k = run_end(m);
            if (k > m && listing.compare(k, minute.size(), minute) == 0) {
                out += "--" + hour + "--" + minute;
                i = k + minute.size();
                continue;
            }
        }
        out.append(listing, i, j - i);
        i = j;
    }
    return out;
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
        // The entries are dated 12/20, and so is the listing's today: no fake clock
        // here, since its library opens a file of its own before the program starts,
        // which takes a closed descriptor first.
        r.args = {"-m5", "-d12/20", "KALVIO.DAT"};
        r.env = {"LC_ALL=C", "TZ=JST-9", "PATH=/usr/bin:/bin"};
        r.cwd = dir.path();
        r.real_clock = true;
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

#if defined(__SANITIZE_ADDRESS__)
constexpr bool memory_limit_applies = false;  // the sanitizers' runtime reserves more than any limit
#else
constexpr bool memory_limit_applies = true;
#endif

bool ended_by_a_signal(const RunResult& r) { return r.status >= 128; }

// Memory limits from too small to start at all to plenty, on a merge that holds a
// long line whole: at every limit the run either merges or fails with the read
// failure and its reason, and always leaves the data file and TEMP as they were.
TEST(MemoryLimit, MergeMergesOrFailsWithItsReason) {
    if (!memory_limit_applies) GTEST_SKIP() << "no memory limit under the sanitizers";
    const std::string data = dos("@A\n" + std::string(30 << 20, 'x') + "\n");
    const std::string addition = dos("@A\n1\n");
    const std::string merged = dos("\n@A\n\n1\n" + std::string(30 << 20, 'x') + "\n");
    int failures = 0, merges = 0;
    for (int limit_mb : {8, 16, 32, 64, 96, 128, 192, 256, 512}) {
        SCOPED_TRACE(std::to_string(limit_mb) + " MB");
        MergeBench bench;
        bench.put("D.DAT", data);
        bench.put("A.DAT", addition);
        const RunResult got = run_program(
            through_shell(bench.request({"D.DAT", "A.DAT"}), "ulimit -v " + std::to_string(limit_mb * 1024) + " &&", ""));
        EXPECT_FALSE(ended_by_a_signal(got)) << "status " << got.status << "\n" << got.err;
        const std::string now = bench.get("D.DAT");
        if (got.status == 0) {
            ++merges;
            EXPECT_TRUE(now == merged);
        } else {
            EXPECT_TRUE(now == data);
            if (got.err.find("データが読み込めません（メモリが足りません）\n") != std::string::npos) ++failures;
        }
        EXPECT_TRUE(files_in(bench.temp()).empty());
        EXPECT_EQ(bench.files().size(), 2u);
    }
    EXPECT_GT(failures, 0) << "no limit made an allocation fail";
    EXPECT_GT(merges, 0) << "no limit was enough";
}

// The same for the viewer, on a schedule with a long line: a full listing, or the
// open failure with its reason and status 1.
TEST(MemoryLimit, ViewerListsOrFailsWithItsReason) {
    if (!memory_limit_applies) GTEST_SKIP() << "no memory limit under the sanitizers";
    ScratchDir dir;
    dir.write("KALVIO.DAT", "12/20," + std::string(5 << 20, 'a') + "\r\n12/20,after\r\n");
    int failures = 0, listings = 0;
    for (int limit_mb = 2; limit_mb <= 64; limit_mb += 2) {
        SCOPED_TRACE(std::to_string(limit_mb) + " MB");
        RunRequest r;
        r.program = kalvio_binary();
        r.args = {"-d12/20", "KALVIO.DAT"};
        r.env = {"LC_ALL=C", "TZ=JST-9", "PATH=/usr/bin:/bin"};
        r.cwd = dir.path();
        const RunResult got = run_program(through_shell(r, "ulimit -v " + std::to_string(limit_mb * 1024) + " &&", ""));
        EXPECT_FALSE(ended_by_a_signal(got)) << "status " << got.status << "\n" << got.err;
        if (got.status == 0) {
            ++listings;
            EXPECT_NE(got.out.find("after"), std::string::npos);
        } else if (got.err.find("KALVIO.DAT が開けないよぉ。（メモリが足りません）\n") != std::string::npos) {
            ++failures;
            EXPECT_EQ(got.status, 1);
        }
    }
    EXPECT_GT(failures, 0) << "no limit made an allocation fail";
    EXPECT_GT(listings, 0) << "no limit was enough";
}

// A schedule from a pipe is kept in a temporary file: a file-size limit below it
// and, for input that never ends, the file's own bound of 1 GiB end the run with
// the open failure and its reason, not with the limit's signal or a full disk.
TEST(EndlessInput, PipeBeyondWhatIsKept) {
    struct Case {
        const char* name;
        std::string setup;
    };
    const Case cases[] = {
        {"a file-size limit", "ulimit -f 1000 && yes 2>/dev/null |"},
        {"endless", "yes 2>/dev/null |"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RunRequest r;
        r.program = kalvio_binary();
        r.args = {"/dev/stdin"};
        r.env = {"LC_ALL=C", "TZ=JST-9", "PATH=/usr/bin:/bin"};
        const RunResult got = run_program(through_shell(r, c.setup, ""));
        EXPECT_EQ(got.status, 1);
        EXPECT_EQ(got.err, "/dev/stdin が開けないよぉ。（ファイルが大きすぎます）\n");
    }
}

// An endless device is read like a pipe, to at most 1 GiB, then the open failure; an
// endless line that comes slowly is read in bounded memory until a signal ends the run,
// at once.
TEST(EndlessInput, ViewerOnDevZeroEndsAndASignalEndsItAtOnce) {
    // Far more memory than it needs, far less than an unbounded line would take.
    const std::string limit = memory_limit_applies ? "ulimit -v 65536 && " : "";
    RunRequest r;
    r.program = "/usr/bin/timeout";
    r.args = {"-s", "KILL", "120", kalvio_binary(), "/dev/zero"};
    r.env = {"LC_ALL=C", "TZ=JST-9", "PATH=/usr/bin:/bin"};
    const RunResult zero = run_program(through_shell(r, limit, ""));
    EXPECT_EQ(zero.status, 1) << zero.err;
    EXPECT_EQ(zero.err, "/dev/zero が開けないよぉ。（ファイルが大きすぎます）\n");

    // SIGTERM after half a second; SIGKILL, which the status would show, 5 s later.
    r.args = {"--preserve-status", "-s", "TERM", "-k", "5", "0.5", kalvio_binary(), "/dev/stdin"};
    const RunResult slow =
        run_program(through_shell(r, limit + "{ while :; do printf aaaaaaaa || exit; sleep 0.01; done; } |", ""));
    EXPECT_EQ(slow.status, 128 + SIGTERM) << slow.err;
}

}  // namespace
}  // namespace kalvio::testing
