// kvnotify run as a user runs it: the built program under a fake clock that runs on
// from a moment a few seconds before a reminder, a recording command, and a signal
// to end it.
#include <gtest/gtest.h>
#include <signal.h>

#include <string>
#include <vector>

#include "kvnotify/notify_process.h"
#include "util/run_program.h"
#include "util/text.h"

namespace kalvio::testing {
namespace {

// 21 December 2026 is a Monday (月); the 20th a Sunday (日), the 22nd a Tuesday (火).
constexpr const char* monday_schedule =
    "@Aテレビ\n"
    "月,21:00-21:54,ドラマ,8ch\n"
    "月,20:58-21:30,もう始まった番組,1ch\n"
    "月,??:?\?-??:??,時刻のない番組,\n"
    "日,45:00-45:30,きのうの深夜枠,2ch\n"
    "@Bかくす\n"
    "月,21:00-21:10,かくした番組,3ch\n"
    "@\n"
    "12/21,21:00-21:30,年末特番,4ch\n"
    "12/20,21:00-21:30,きのうの特番,5ch\n";

class KvnotifyRun : public ::testing::Test {
protected:
    void SetUp() override {
        if (faketime_library().empty()) GTEST_SKIP() << "libfaketime is not installed";
        recorder = write_recorder(dir, "record", "log");
    }

    // Starts kvnotify with `args`, the recorder as its command, the clock from `clock`.
    NotifyProcess& start(std::vector<std::string> args, const std::string& clock,
                         std::vector<std::string> env = {"LC_ALL=C.UTF-8", "PATH=/usr/bin:/bin"},
                         bool with_recorder = true) {
        if (with_recorder) {
            args.push_back("--");
            args.push_back(recorder);
        }
        NotifyRequest request{args, env, clock, {}};
        process = std::make_unique<NotifyProcess>(dir, request);
        return *process;
    }

    // The records, each as "summary|note|<input>" in UTF-8.
    std::vector<std::string> texts() const {
        std::vector<std::string> all;
        for (const Recorded& r : read_records(dir, "log")) {
            std::string t;
            for (const std::string& a : r.args) t += a + "|";
            all.push_back(t + r.input);
        }
        return all;
    }

    ScratchDir dir;
    std::string recorder;
    std::unique_ptr<NotifyProcess> process;
};

TEST_F(KvnotifyRun, AnnouncesOnceAtTheMinuteBefore) {
    dir.write("s.dat", "@Aテレビ\n月,21:00-21:54,ドラマ,8ch\n");
    NotifyProcess& p = start({"-b1", dir.file("s.dat")}, "@2026-12-21 20:58:57");
    sleep_seconds(6.5);
    EXPECT_EQ(p.stop(SIGTERM), 0);
    const std::vector<Recorded> records = read_records(dir, "log");
    ASSERT_EQ(records.size(), 1u) << p.err();
    // 20:59:00 is three seconds after the start.
    const double after = records[0].at - p.started_at();
    EXPECT_GE(after, 3.0 - 0.05);
    EXPECT_LE(after, 5.0);
    EXPECT_EQ(records[0].args, (std::vector<std::string>{utf8(u8"21:00～ ドラマ"), "8ch"}));
    EXPECT_EQ(records[0].input, "<>");  // standard input is /dev/null
    EXPECT_EQ(p.out(), "");
    EXPECT_EQ(p.err(), "");
}

TEST_F(KvnotifyRun, InTheWindowAtStartOnlyWhatTheViewerListsAsComing) {
    dir.write("s.dat", monday_schedule);
    NotifyProcess& p = start({"-b1", "-nB", dir.file("s.dat")}, "@2026-12-21 20:59:30");
    sleep_seconds(2.5);
    EXPECT_EQ(p.stop(SIGTERM), 0);
    // At once, in file order; not the started, unknown, hidden or yesterday's ones.
    const std::vector<Recorded> records = read_records(dir, "log");
    ASSERT_EQ(texts(), (std::vector<std::string>{utf8(u8"21:00～ ドラマ|8ch|<>"), utf8(u8"21:00～ 年末特番|4ch|<>")}))
        << p.err();
    EXPECT_LT(records[0].at - p.started_at(), 1.0);
    EXPECT_EQ(p.err(), "");
}

TEST_F(KvnotifyRun, TheDefaultWindowIsFiveMinutesAndTomorrowCounts) {
    // 23:56 on Monday: Tuesday's 0:00 is five minutes and less ahead; Monday's 24:01,
    // the same as Tuesday's 0:01, is too; Tuesday's 0:02 is not yet.
    dir.write("s.dat", "火,0:00-1:00,深夜アニメ,\n月,24:01-24:30,月曜の深夜枠,\n火,0:02-1:00,まだ先,\n");
    NotifyProcess& p = start({dir.file("s.dat")}, "@2026-12-21 23:55:59");
    sleep_seconds(2.5);
    EXPECT_EQ(p.stop(SIGTERM), 0);
    EXPECT_EQ(texts(), (std::vector<std::string>{utf8(u8" 0:00～ 深夜アニメ||<>"), utf8(u8"24:01～ 月曜の深夜枠||<>")}))
        << p.err();
}

TEST_F(KvnotifyRun, PicksUpTheScheduleThatKvmergeRewrites) {
    dir.write("s.dat", "@Aテレビ\n月,22:00-22:54,あとの番組,\n");
    dir.write("add.dat", "@Aテレビ\n月,21:00-21:54,追加した番組,1ch\n");
    NotifyProcess& p = start({"-b1", dir.file("s.dat")}, "@2026-12-21 20:58:57");
    sleep_seconds(1.0);
    const RunResult merge = run_program({kvmerge_binary(), {}, {dir.file("s.dat"), dir.file("add.dat")},
                                         {"LC_ALL=C", "TEMP=" + dir.path()}, "", "", "", true, false});
    ASSERT_EQ(merge.status, 0) << merge.out << merge.err;
    sleep_seconds(4.5);
    EXPECT_EQ(p.stop(SIGTERM), 0);
    const std::vector<Recorded> records = read_records(dir, "log");
    ASSERT_EQ(texts(), (std::vector<std::string>{utf8(u8"21:00～ 追加した番組|1ch|<>")})) << p.err();
    const double after = records[0].at - p.started_at();
    EXPECT_GE(after, 3.0 - 0.05);
    EXPECT_LE(after, 5.0);
}

TEST_F(KvnotifyRun, AClockSteppedPastAReminderAnnouncesOnlyWhatHasNotStarted) {
    dir.write("s.dat", "月,21:00-21:54,始まってしまった番組,\n月,21:01-21:30,まだの番組,\n月,21:30-22:00,先の番組,\n");
    dir.write("clock", "@2026-12-21 20:58:50\n");
    NotifyRequest request{{"-b1", dir.file("s.dat"), "--", recorder}, {"LC_ALL=C.UTF-8"}, {}, dir.file("clock")};
    NotifyProcess p(dir, request);
    sleep_seconds(1.0);
    EXPECT_EQ(texts().size(), 0u);
    // Both reminders' minutes pass in one step: 21:00's programme has started, 21:01's not.
    dir.write("clock", "@2026-12-21 21:00:30\n");
    sleep_seconds(2.5);
    EXPECT_EQ(p.stop(SIGTERM), 0);
    EXPECT_EQ(texts(), (std::vector<std::string>{utf8(u8"21:01～ まだの番組||<>")})) << p.err();
}

TEST_F(KvnotifyRun, AClockSetBackGivesNoReminderTwice) {
    dir.write("s.dat", "月,21:00-21:54,ドラマ,8ch\n");
    dir.write("clock", "@2026-12-21 20:59:30\n");
    NotifyRequest request{{"-b1", dir.file("s.dat"), "--", recorder}, {"LC_ALL=C.UTF-8"}, {}, dir.file("clock")};
    NotifyProcess p(dir, request);
    sleep_seconds(1.5);
    dir.write("clock", "@2026-12-21 20:58:59\n");
    sleep_seconds(2.5);
    EXPECT_EQ(p.stop(SIGTERM), 0);
    EXPECT_EQ(texts(), (std::vector<std::string>{utf8(u8"21:00～ ドラマ|8ch|<>")})) << p.err();
}

struct StopCase {
    int signal;
    const char* name;
};
constexpr StopCase stop_cases[] = {{SIGTERM, "SIGTERM"}, {SIGINT, "SIGINT"}, {SIGHUP, "SIGHUP"}};

TEST_F(KvnotifyRun, StopSignalsEndItAtOnceWithStatusZero) {
    dir.write("s.dat", monday_schedule);
    for (const StopCase& c : stop_cases) {
        SCOPED_TRACE(c.name);
        NotifyProcess& p = start({dir.file("s.dat")}, "@2026-12-21 12:00:00");
        sleep_seconds(0.3);
        const double before = real_seconds();
        EXPECT_EQ(p.stop(c.signal), 0);
        EXPECT_LT(real_seconds() - before, 0.5);
        EXPECT_EQ(p.err(), "");
    }
}

// The other signals that would end a program end it as cleanly, its command with it.
constexpr StopCase other_ending_cases[] = {{SIGQUIT, "SIGQUIT"}, {SIGALRM, "SIGALRM"},     {SIGUSR1, "SIGUSR1"},
                                           {SIGUSR2, "SIGUSR2"}, {SIGVTALRM, "SIGVTALRM"}, {SIGPROF, "SIGPROF"},
                                           {SIGXCPU, "SIGXCPU"}};

TEST_F(KvnotifyRun, EveryOtherEndingSignalEndsItWithStatusZeroToo) {
    dir.write("s.dat", monday_schedule);
    for (const StopCase& c : other_ending_cases) {
        SCOPED_TRACE(c.name);
        NotifyProcess& p = start({dir.file("s.dat")}, "@2026-12-21 12:00:00");
        sleep_seconds(0.3);
        EXPECT_EQ(p.stop(c.signal), 0);
        EXPECT_EQ(p.err(), "");
    }
}

TEST_F(KvnotifyRun, NotifySendOnPathIsTheDefaultCommand) {
    ScratchDir bin;
    write_recorder(bin, "notify-send", "log");
    dir.write("s.dat", "月,21:00-21:54,ドラマ,8ch\n");
    NotifyProcess& p = start({"-b1", dir.file("s.dat")}, "@2026-12-21 20:59:30",
                             {"LC_ALL=C.UTF-8", "PATH=" + bin.path() + ":/usr/bin:/bin"}, false);
    sleep_seconds(1.5);
    EXPECT_EQ(p.stop(SIGTERM), 0);
    const std::vector<Recorded> records = read_records(bin, "log");
    ASSERT_EQ(records.size(), 1u) << p.err();
    EXPECT_EQ(records[0].args,
              (std::vector<std::string>{"--app-name=kvnotify", "--", utf8(u8"21:00～ ドラマ"), "8ch"}));
    EXPECT_EQ(p.out(), "");
}

TEST_F(KvnotifyRun, WithoutNotifySendALineInTheLocalesEncoding) {
    ScratchDir bin;  // an empty PATH folder: no notify-send
    dir.write("s.dat", "月,21:00-21:54,ドラマ,8ch\n");
    struct LocaleCase {
        const char* locale;
        std::string line;
    };
    const LocaleCase cases[] = {{"LC_ALL=C.UTF-8", utf8(u8"21:00～ ドラマ  8ch\n")},
                                {"LC_ALL=C", std::string("21:00～ ドラマ  8ch\n")}};  // CP932 bytes
    for (const LocaleCase& c : cases) {
        SCOPED_TRACE(c.locale);
        NotifyProcess& p = start({"-b1", dir.file("s.dat")}, "@2026-12-21 20:59:30", {c.locale, "PATH=" + bin.path()},
                                 false);
        sleep_seconds(1.2);
        EXPECT_EQ(p.stop(SIGTERM), 0);
        EXPECT_EQ(p.out(), c.line);
        EXPECT_EQ(p.err(), "");
    }
}

TEST_F(KvnotifyRun, ACommandThatFailsIsReportedAndTheNextStillRuns) {
    dir.write("fails", "#!/bin/sh\nexit 3\n");
    chmod(dir.file("fails").c_str(), 0755);
    dir.write("noprogram", "echo from a shell\n");  // no "#!": never handed to a shell
    chmod(dir.file("noprogram").c_str(), 0755);
    dir.write("s.dat", "月,21:00-21:54,ドラマ,8ch\n月,21:00-21:30,ニュース,1ch\n");
    struct FailureCase {
        std::string command;
        std::string report;
    };
    const FailureCase cases[] = {
        {dir.file("fails"), utf8(u8"コマンドが失敗しました:") + dir.file("fails") + utf8(u8"（終了ステータス 3）\n")},
        {dir.file("nosuch"), utf8(u8"コマンドが実行できません:") + dir.file("nosuch") + utf8(u8"（ファイルがありません）\n")},
        {dir.file("noprogram"), utf8(u8"コマンドが実行できません:") + dir.file("noprogram") + utf8(u8"（Exec format error）\n")},
    };
    for (const FailureCase& c : cases) {
        SCOPED_TRACE(c.command);
        NotifyProcess& p = start({"-b1", dir.file("s.dat"), "--", c.command}, "@2026-12-21 20:59:30",
                                 {"LC_ALL=C.UTF-8", "PATH=/usr/bin:/bin"}, false);
        sleep_seconds(1.2);
        EXPECT_EQ(p.stop(SIGTERM), 0);
        const std::string err = p.err();
        // Once for each of the two programmes.
        const std::size_t first = err.find(c.report);
        ASSERT_NE(first, std::string::npos) << err;
        EXPECT_NE(err.find(c.report, first + 1), std::string::npos) << err;
        EXPECT_EQ(p.out(), "");
    }
}

TEST_F(KvnotifyRun, ASchedulThatCanNotBeOpenedEndsItAtTheStart) {
    NotifyProcess& p = start({dir.file("nosuch.dat")}, "@2026-12-21 20:59:30");
    sleep_seconds(0.5);
    EXPECT_EQ(p.stop(SIGTERM), 1);
    EXPECT_EQ(p.err(), dir.file("nosuch.dat") + utf8(u8" が開けないよぉ。（ファイルがありません）\n"));
}

}  // namespace
}  // namespace kalvio::testing
