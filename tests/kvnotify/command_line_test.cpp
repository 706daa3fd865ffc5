// kvnotify's command line, through the built program: what it prints and how it ends
// before it starts to wait; and the pieces of a reminder that it composes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/version.h"
#include "kvnotify/notify_process.h"
#include "kvnotify/options.h"
#include "kvnotify/reminders.h"
#include "util/run_program.h"
#include "util/text.h"

namespace kalvio::testing {
namespace {

RunResult run_kvnotify(std::vector<std::string> args) {
    RunRequest request;
    request.program = kvnotify_binary();
    request.args = std::move(args);
    request.env = {"LC_ALL=C.UTF-8", "HOME=/home/someone", "TZ=JST-9"};
    return run_program(request);
}

const std::string usage_end = utf8(u8"デフォルトの予定データファイル: /home/someone/.local/share/kalvio/KALVIO.DAT\n");

TEST(KvnotifyCommandLine, HelpAndVersion) {
    for (const char* arg : {"--help", "-h", "-?", "/h"}) {
        SCOPED_TRACE(arg);
        const RunResult r = run_kvnotify({"-b3", arg});
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.out.rfind(utf8(u8"kvnotify " KALVIO_VERSION ": 番組が始まる前にお知らせします。\n"), 0), 0u) << r.out;
        EXPECT_TRUE(r.out.ends_with(usage_end)) << r.out;
        EXPECT_EQ(r.err, "");
    }
    const RunResult v = run_kvnotify({"nosuch.dat", "--version", "--help"});
    EXPECT_EQ(v.status, 0);
    EXPECT_EQ(v.out, "kvnotify " KALVIO_VERSION "\n");
}

struct RefusedCase {
    std::vector<std::string> args;
    const char8_t* message;
};

TEST(KvnotifyCommandLine, RefusesWhatItDoesNotUnderstand) {
    const RefusedCase cases[] = {
        {{"-x"}, u8"知らないオプションです:-x\n"},
        {{"-e1"}, u8"知らないオプションです:-e1\n"},
        {{"-b547"}, u8"-b の分は 0 から 546 までの数で書きます:-b547\n"},
        {{"-b-1"}, u8"-b の分は 0 から 546 までの数で書きます:-b-1\n"},
        {{"-b"}, u8"-b の分は 0 から 546 までの数で書きます:-b\n"},
        {{"-b5x"}, u8"-b の分は 0 から 546 までの数で書きます:-b5x\n"},
        {{"a.dat", "b.dat"}, u8"予定データファイルは一つだけ指定します:b.dat\n"},
        {{"a.dat", "--"}, u8"-- の後にコマンドがありません\n"},
    };
    for (const RefusedCase& c : cases) {
        SCOPED_TRACE(c.args.front());
        const RunResult r = run_kvnotify(c.args);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err.rfind(utf8(c.message), 0), 0u) << r.err;
        EXPECT_TRUE(r.err.ends_with(usage_end)) << r.err;
    }
}

TEST(KvnotifyCommandLine, WhatFollowsTheSeparatorIsTheCommands) {
    // --help after "--" belongs to the command: the run goes on to open the schedule.
    ScratchDir dir;
    const RunResult r = run_kvnotify({dir.file("nosuch.dat"), "--", "echo", "--help"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, dir.file("nosuch.dat") + utf8(u8" が開けないよぉ。（ファイルがありません）\n"));
}

TEST(KvnotifyOptions, MinutesAsTheViewerWritesThem) {
    struct MinutesCase {
        const char* text;
        int minutes;
    };
    const MinutesCase cases[] = {{"0", 0}, {"5", 5}, {"05", 5}, {" 10", 10}, {"+7", 7}, {"546", 546},
                                 {"547", -1}, {"99999999999", -1}, {"", -1}, {"-1", -1}, {"1 ", -1}};
    for (const MinutesCase& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(notify::read_minutes(c.text), c.minutes);
    }
}

TEST(KvnotifyReminders, SummaryAsTheViewerWritesTheStart) {
    EXPECT_EQ(notify::programme_summary(21, 0, "ドラマ"), "21:00～ ドラマ");
    EXPECT_EQ(notify::programme_summary(9, 5, "ニュース"), " 9:05～ ニュース");
    EXPECT_EQ(notify::programme_summary(24, 30, ""), "24:30～ ");
}

}  // namespace
}  // namespace kalvio::testing
