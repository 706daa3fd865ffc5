// Where the listing goes decides the pager and the colours: a file or a pipe gets
// the whole listing without a prompt and without escape sequences, unless the
// terminal conventions (CLICOLOR_FORCE, NO_COLOR) say otherwise.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/version.h"
#include "util/run_program.h"

using namespace kalvio::testing;

namespace {

// Entries on every weekday, two of them with colour classes, under a label.
std::string coloured_week() {
    std::string schedule = "@Aしごと\r\n";
    for (const char* day : {"日", "月", "火", "水", "木", "金", "土"}) {
        schedule += std::string("*") + day + "/,!1会議\r\n*" + day + "/,!2締め切り\r\n*" + day + "/,ふつう\r\n";
    }
    return schedule;
}

RunResult run_in(const ScratchDir& dir, const std::vector<std::string>& args, const std::vector<std::string>& env) {
    RunRequest request;
    request.program = kalvio_binary();
    request.args = args;
    request.cwd = dir.path();
    request.env = {"LC_ALL=C", "TZ=JST-9"};
    request.env.insert(request.env.end(), env.begin(), env.end());
    return run_program(request);
}

}  // namespace

TEST(OutputFollowsStandardOutput, PipeGetsNoPromptAndNoColoursUnlessForced) {
    ScratchDir dir;
    dir.write("KALVIO.DAT", coloured_week());
    const RunResult plain = run_in(dir, {"-c", "-m", "KALVIO.DAT"}, {});
    const RunResult coloured = run_in(dir, {"-m", "KALVIO.DAT"}, {"CLICOLOR_FORCE=1"});
    ASSERT_EQ(plain.status, 0);
    ASSERT_NE(coloured.out.find("\x1b[36;7m"), std::string::npos) << "the class colours are forced on";
    ASSERT_EQ(plain.out.find('\x1b'), std::string::npos);

    struct Case { std::vector<std::string> args; std::vector<std::string> env; bool colours; };
    const Case cases[] = {
        {{"KALVIO.DAT"}, {}, false},
        {{"-m1", "KALVIO.DAT"}, {}, false},  // a page of one line: still no pause
        {{"-m1", "KALVIO.DAT"}, {"CLICOLOR_FORCE=1"}, true},
        {{"-m1", "KALVIO.DAT"}, {"CLICOLOR_FORCE=yes"}, true},
        {{"KALVIO.DAT"}, {"CLICOLOR_FORCE=0"}, false},
        {{"KALVIO.DAT"}, {"CLICOLOR_FORCE="}, false},
        {{"KALVIO.DAT"}, {"CLICOLOR_FORCE=1", "NO_COLOR=1"}, false},
        {{"KALVIO.DAT"}, {"CLICOLOR_FORCE=1", "NO_COLOR="}, true},
        {{"-c", "KALVIO.DAT"}, {"CLICOLOR_FORCE=1"}, false},
        // TERM=dumb comes after CLICOLOR_FORCE and before the terminal test.
        {{"KALVIO.DAT"}, {"CLICOLOR_FORCE=1", "TERM=dumb"}, true},
        {{"KALVIO.DAT"}, {"NO_COLOR=1", "CLICOLOR_FORCE=1", "TERM=dumb"}, false},
        {{"KALVIO.DAT"}, {"TERM=dumb"}, false},
        // -e is about the program's own variables, not the terminal's conventions.
        {{"-e", "KALVIO.DAT"}, {"CLICOLOR_FORCE=1"}, true},
    };
    for (const auto& c : cases) {
        std::string trace;
        for (const auto& a : c.args) trace += a + " ";
        for (const auto& e : c.env) trace += e + " ";
        SCOPED_TRACE(trace);
        const RunResult r = run_in(dir, c.args, c.env);
        EXPECT_EQ(r.out, c.colours ? coloured.out : plain.out);
        EXPECT_EQ(r.err, "");  // no prompt
        EXPECT_EQ(r.status, 0);
    }
}

TEST(OutputFollowsStandardOutput, FileGetsTheWholeListingPlain) {
    ScratchDir dir;
    dir.write("KALVIO.DAT", coloured_week());
    const RunResult plain = run_in(dir, {"-c", "-m", "KALVIO.DAT"}, {});
    for (const char* force : {"CLICOLOR_FORCE=0", "CLICOLOR_FORCE=1"}) {
        SCOPED_TRACE(force);
        RunRequest request;
        request.program = "/bin/sh";
        request.args = {"-c", "exec \"$0\" -m1 KALVIO.DAT > listing.txt", kalvio_binary()};
        request.cwd = dir.path();
        request.env = {"LC_ALL=C", "TZ=JST-9", force};
        const RunResult r = run_program(request);
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.err, "");
        const std::string file = dir.read("listing.txt");
        if (std::string(force).ends_with("0")) {
            EXPECT_EQ(file, plain.out);
        } else {
            EXPECT_EQ(file, run_in(dir, {"-m", "KALVIO.DAT"}, {"CLICOLOR_FORCE=1"}).out);
        }
    }
}

// The usage screen's coloured first line follows standard output too.
TEST(OutputFollowsStandardOutput, UsageScreenPlainInAPipe) {
    ScratchDir dir;
    for (const char* arg : {"-h", "--help", "-x"}) {
        SCOPED_TRACE(arg);
        const RunResult r = run_in(dir, {arg}, {});
        EXPECT_EQ((r.out + r.err).find('\x1b'), std::string::npos);
        EXPECT_TRUE((r.out + r.err).starts_with("ぽこのカルビオ Kalvio Version " KALVIO_VERSION "\n"));
    }
}
