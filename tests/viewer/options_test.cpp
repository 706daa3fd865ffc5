// The command line, the -d date and the environment rules.
#include <gtest/gtest.h>

#include "util/clock.h"
#include "util/environment.h"
#include "util/run_program.h"
#include "util/text.h"

#include <cstdlib>
#include <ctime>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "util/scripted_console.h"
#include "viewer/options.h"
#include "viewer/texts.h"
#include "viewer/viewer_run.h"

using namespace kalvio;
using kalvio::testing::local_time;
using kalvio::testing::utc_time;
using kalvio::testing::ScratchDir;
using kalvio::testing::ScriptedConsole;

namespace {

// Every field, so that a case also shows what it must leave alone.
std::string describe(const ViewerOptions& o) {
    // The tests compare options through this text, so a field left out here would go unnoticed.
    // The casts to int print the modes as digits even if they are held in a character type.
    std::ostringstream s;
    s << "path=" << o.data_path << " modes=" << int(o.show_modes[0]) << int(o.show_modes[1])
      << int(o.show_modes[2]) << " extra=" << o.extra_days << " paging=" << o.paging
      << " page_lines=" << o.page_lines << " per_label=" << o.page_per_label
      << " no_color=" << o.no_color << " non_pc98=" << o.non_pc98_colors
      << " hide_past=" << o.hide_past_programs << " soon=" << o.soon_seconds
      << " no_labels=" << o.no_labels << " hidden=" << o.hidden_labels << " no_env=" << o.no_env;
    return s.str();
}

struct ArgsCase {
    std::vector<std::string> args;
    // nothing_taken is for a list in which no argument was accepted; an empty list gives a
    // listing. Accepted doesn't mean changed: a bare -a gives a listing with the defaults.
    ArgsOutcome outcome;
    std::function<void(ViewerOptions&)> expect;  // applied to the defaults
};

const auto unchanged = [](ViewerOptions&) {};

// -m stores one less than its number, so "-m30" gives 29 and "-mx" gives 0 - 1 = -1, but a leading
// 0 turns paging off. Results are kept to 16 bits: -32768 - 1 wraps to 32767, 70000 to 70000 -
// 65536 = 4464, and 547 minutes, 32820 seconds, to -32716. A -t digit counts by its low two bits,
// 7 as 3 and 4 as 0, and modes without a digit keep their defaults. A later -n replaces the
// earlier one, and a bare -n brings back the default.
const ArgsCase args_cases[] = {
    {{}, ArgsOutcome::listing, unchanged},
    {{"-m"}, ArgsOutcome::listing, [](ViewerOptions& o) { o.paging = false; }},
    {{"-m0"}, ArgsOutcome::listing, [](ViewerOptions& o) { o.paging = false; }},
    {{"-m05"}, ArgsOutcome::listing, [](ViewerOptions& o) { o.paging = false; }},
    {{"-ml"}, ArgsOutcome::listing, [](ViewerOptions& o) { o.page_per_label = false; }},
    {{"-mL30"}, ArgsOutcome::listing, [](ViewerOptions& o) { o.page_per_label = false; }},
    {{"-m30"}, ArgsOutcome::listing, [](ViewerOptions& o) { o.page_lines = 29; }},
    {{"-M30"}, ArgsOutcome::listing, [](ViewerOptions& o) { o.page_lines = 29; }},
    {{"-m1"}, ArgsOutcome::listing, [](ViewerOptions& o) { o.page_lines = 0; }},
    {{"-mx"}, ArgsOutcome::listing, [](ViewerOptions& o) { o.page_lines = -1; }},
    {{"-m 5"}, ArgsOutcome::listing, [](ViewerOptions& o) { o.page_lines = 4; }},
    {{"-m-32768"}, ArgsOutcome::listing, [](ViewerOptions& o) { o.page_lines = 32767; }},
    {{"-t1"}, ArgsOutcome::listing, [](ViewerOptions& o) { o.show_modes[0] = 1; }},
    {{"-t7"}, ArgsOutcome::listing, [](ViewerOptions& o) { o.show_modes[0] = 3; }},
    {{"-t42"}, ArgsOutcome::listing, [](ViewerOptions& o) { o.show_modes[0] = 0; o.show_modes[1] = 2; }},
    {{"-T0000"}, ArgsOutcome::listing,
     [](ViewerOptions& o) { o.show_modes[0] = o.show_modes[1] = o.show_modes[2] = 0; }},
    {{"-t"}, ArgsOutcome::nothing_taken, unchanged},
    // A bare -t is not taken, but doesn't undo the file argument before it.
    {{"x.dat", "-t"}, ArgsOutcome::listing, [](ViewerOptions& o) { o.data_path = "x.dat"; }},
    {{"-a5"}, ArgsOutcome::listing, [](ViewerOptions& o) { o.extra_days = 5; }},
    {{"-a"}, ArgsOutcome::listing, unchanged},
    {{"-a70000"}, ArgsOutcome::listing, [](ViewerOptions& o) { o.extra_days = 4464; }},
    {{"-l"}, ArgsOutcome::listing, [](ViewerOptions& o) { o.no_labels = true; }},
    {{"-lc"}, ArgsOutcome::listing, [](ViewerOptions& o) { o.no_labels = true; }},
    {{"-nAB"}, ArgsOutcome::listing, [](ViewerOptions& o) { o.hidden_labels = "AB"; }},
    {{"-nAB", "-nC"}, ArgsOutcome::listing, [](ViewerOptions& o) { o.hidden_labels = "C"; }},
    {{"-nAB", "-n"}, ArgsOutcome::listing, unchanged},
    {{"-n" + std::string(100, 'Q')}, ArgsOutcome::listing,
     [](ViewerOptions& o) { o.hidden_labels = std::string(100, 'Q'); }},
    {{"-e"}, ArgsOutcome::listing, [](ViewerOptions& o) { o.no_env = true; }},
    {{"-C"}, ArgsOutcome::listing, [](ViewerOptions& o) { o.no_color = true; }},
    {{"-b10"}, ArgsOutcome::listing, [](ViewerOptions& o) { o.soon_seconds = 600; }},
    {{"-b546"}, ArgsOutcome::listing, [](ViewerOptions& o) { o.soon_seconds = 32760; }},
    {{"-b547"}, ArgsOutcome::listing, [](ViewerOptions& o) { o.soon_seconds = -32716; }},
    {{"-o"}, ArgsOutcome::listing, [](ViewerOptions& o) { o.hide_past_programs = false; }},
    {{"/u"}, ArgsOutcome::listing, [](ViewerOptions& o) { o.non_pc98_colors = true; }},
    {{"a.dat", "b.dat"}, ArgsOutcome::listing, [](ViewerOptions& o) { o.data_path = "b.dat"; }},
    {{"a.dat", "-x"}, ArgsOutcome::listing, [](ViewerOptions& o) { o.data_path = "a.dat"; }},
    {{""}, ArgsOutcome::listing, [](ViewerOptions& o) { o.data_path = ""; }},
    // '/' opens an option as '-' does, unless a further '/' makes the argument a
    // path, missing or not; /d with a date is still the date option.
    {{"/t103"}, ArgsOutcome::listing,
     [](ViewerOptions& o) { o.show_modes[0] = 1; o.show_modes[1] = 0; o.show_modes[2] = 3; }},
    {{"/d12/24x"}, ArgsOutcome::listing, [](ViewerOptions& o) { o.data_path = "/d12/24x"; }},
    {{"-x"}, ArgsOutcome::nothing_taken, unchanged},
    {{"-H"}, ArgsOutcome::nothing_taken, unchanged},
    {{"-"}, ArgsOutcome::nothing_taken, unchanged},
    {{"/"}, ArgsOutcome::nothing_taken, unchanged},
    {{"-d12"}, ArgsOutcome::nothing_taken, unchanged},
    {{"-\x82\xa0"}, ArgsOutcome::nothing_taken, unchanged},
    {{"-h"}, ArgsOutcome::usage, unchanged},
    {{"-?"}, ArgsOutcome::usage, unchanged},
    {{"/?"}, ArgsOutcome::usage, unchanged},
    {{"-m10", "-h"}, ArgsOutcome::usage, [](ViewerOptions& o) { o.page_lines = 9; }},
    // Nothing after -h is looked at.
    {{"-h", "x.dat", "-m10"}, ArgsOutcome::usage, unchanged},
};

}  // namespace

TEST(Arguments, EveryOptionAndItsQuirks) {
    for (const auto& c : args_cases) {
        std::string trace;
        // The brackets tell an empty argument from none.
        for (const auto& a : c.args) trace += "[" + a + "] ";
        SCOPED_TRACE(trace);
        ScriptedConsole console;
        ViewerRun run(stdout, console);
        // Set before the copy is taken, so a case that names no file also shows that this name
        // survives.
        run.options.data_path = "KALVIO.DAT";
        ViewerOptions expected = run.options;
        c.expect(expected);
        EXPECT_EQ(read_arguments(run, c.args), c.outcome);
        EXPECT_EQ(describe(run.options), describe(expected));
    }
}

// A whole path, as the scratch folder gives it, whether its file is there or not.
TEST(Arguments, SlashPathIsTheDataFileThereOrNot) {
    ScratchDir dir;
    dir.write("x.dat", "");
    // Both paths must give the same result. If existence decided, the missing one could be read as
    // an option because of its leading slash.
    for (const std::string& path : {dir.file("x.dat"), dir.file("missing.dat")}) {
        SCOPED_TRACE(path);
        ScriptedConsole console;
        ViewerRun run(stdout, console);
        run.options.data_path = "KALVIO.DAT";
        ViewerOptions expected = run.options;
        expected.data_path = path;
        EXPECT_EQ(read_arguments(run, {path}), ArgsOutcome::listing);
        EXPECT_EQ(describe(run.options), describe(expected));
    }
}

TEST(Arguments, NoColorEmptiesEverySequence) {
    ScriptedConsole console;
    ViewerRun run(stdout, console);
    // -u comes before -c here, and the table must still end up empty.
    ASSERT_EQ(read_arguments(run, {"-u", "-c"}), ArgsOutcome::listing);
    const ColorTable& t = run.colors;
    // The list is written out by hand, so a sequence added to ColorTable is covered once it is
    // added here too.
    std::vector<std::string_view> all = {t.reset, t.frame, t.holiday, t.saturday, t.prompt, t.label};
    for (int i = 0; i < 2; ++i) all.insert(all.end(), {t.program_time[i], t.text[i], t.program_note[i], t.ended[i]});
    for (int i = 0; i < 4; ++i) all.insert(all.end(), {t.on_air[i], t.soon[i]});
    for (std::string_view s : all) EXPECT_EQ(s, "");
}

TEST(Arguments, ColorsStayWithoutMinusC) {
    ScriptedConsole console;
    ViewerRun run(stdout, console);
    // The c here follows -l in the same argument and is not an option of its own, so the sequences
    // must stay.
    ASSERT_EQ(read_arguments(run, {"-lc", "-u"}), ArgsOutcome::listing);
    EXPECT_EQ(run.colors.frame, "\x1b[33m");
    EXPECT_EQ(run.colors.on_air[2], "\x1b[33m");
}

namespace {

// Puts the process into a given time zone for a scope and restores the old one at its end. TZ
// belongs to the whole process, so no other thread may use local time meanwhile, and the object
// must be made before a test's first local_time call.
class LocalTime {
public:
    explicit LocalTime(const char* tz) {
        const char* old = std::getenv("TZ");
        // Copied at once, because setenv may invalidate the pointer getenv returned.
        if (old) saved_ = old;
        // Tells an unset TZ from one set to an empty string, so the destructor can bring back
        // either.
        had_ = old != nullptr;
        setenv("TZ", tz, 1);
        // localtime_r need not look at TZ by itself, so the C library is told of the change here
        // and again in the destructor.
        tzset();
    }
    ~LocalTime() {
        if (had_) setenv("TZ", saved_.c_str(), 1); else unsetenv("TZ");
        tzset();
    }

private:
    std::string saved_;
    bool had_ = false;
};


// Wall-clock text of a moment in the zone LocalTime has set. A four-digit year makes 19 characters
// and a NUL, which fits the buffer of 32.
std::string local_text(std::time_t t) {
    std::tm tm{};
    localtime_r(&t, &tm);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M:%S", &tm);
    return buf;
}

}  // namespace

// The zone string is in POSIX form, where the sign is reversed: JST-9 is nine hours ahead of UTC,
// with no summer time.
TEST(DateOption, MovesTheDayAndKeepsTheTimeOfDay) {
    LocalTime zone("JST-9");
    struct Case { std::vector<std::string> args; const char* moment; ArgsOutcome outcome; };
    // Month and day overflow the way mktime normalises them. February 2026 has 28 days, so 2/30 is
    // 2 March, and month 0 is December 2025. "x/y" reads as 0/0: day 0 of December 2025 is 30
    // November. Text after the day number is ignored, and a -d without a slash leaves the moment
    // alone.
    const Case cases[] = {
        {{"-d1/1"}, "2026-01-01 21:34:56", ArgsOutcome::listing},
        {{"-D12/25"}, "2026-12-25 21:34:56", ArgsOutcome::listing},
        {{"-d2/30"}, "2026-03-02 21:34:56", ArgsOutcome::listing},
        {{"-d12/32"}, "2027-01-01 21:34:56", ArgsOutcome::listing},
        {{"-d13/1"}, "2027-01-01 21:34:56", ArgsOutcome::listing},
        {{"-d0/1"}, "2025-12-01 21:34:56", ArgsOutcome::listing},
        {{"-d 3/ 5th"}, "2026-03-05 21:34:56", ArgsOutcome::listing},
        {{"-d3/5/9"}, "2026-03-05 21:34:56", ArgsOutcome::listing},
        {{"-dx/y"}, "2025-11-30 21:34:56", ArgsOutcome::listing},
        // A later -d starts from the year an earlier one reached.
        {{"-d12/32", "-d6/1"}, "2027-06-01 21:34:56", ArgsOutcome::listing},
        {{"-d12"}, "2026-12-20 21:34:56", ArgsOutcome::nothing_taken},
        {{"-d"}, "2026-12-20 21:34:56", ArgsOutcome::nothing_taken},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args[0]);
        ScriptedConsole console;
        ViewerRun run(stdout, console);
        // The option takes the year and the time of day from this moment, so it has to be set
        // before the arguments are read.
        run.cursor.time = local_time(2026, 12, 20, 21, 34, 56);
        EXPECT_EQ(read_arguments(run, c.args), c.outcome);
        EXPECT_EQ(local_text(run.cursor.time), c.moment);
    }
}

// From 15 January to 1 July is 167 days, but one hour less in elapsed time, because summer time
// begins in between. Adding 167 * 86400 seconds would give 13:00. The second -d crosses the autumn
// change, starting from the July moment the first one left.
TEST(DateOption, WallClockStaysAcrossADaylightSavingChange) {
    LocalTime zone("EST5EDT,M3.2.0,M11.1.0");
    ScriptedConsole console;
    ViewerRun run(stdout, console);
    run.cursor.time = local_time(2026, 1, 15, 12, 0, 0);
    ASSERT_EQ(read_arguments(run, {"-d7/1"}), ArgsOutcome::listing);
    EXPECT_EQ(local_text(run.cursor.time), "2026-07-01 12:00:00");
    ASSERT_EQ(read_arguments(run, {"-d12/1"}), ArgsOutcome::listing);
    EXPECT_EQ(local_text(run.cursor.time), "2026-12-01 12:00:00");
}

TEST(DateOption, ClockChangeDaysSettledTheCalendarsWay) {
    // A time the change repeats is its first occurrence; a skipped one is read with the
    // offset from before the gap. The moments are worked out by hand in UTC.
    LocalTime zone("EST5EDT,M3.2.0,M11.1.0");
    struct Case { int hour, minute; const char* arg; std::time_t expected; };
    // 01:30 on 3 November 2024 comes twice, at 05:30 UTC and again at 06:30 UTC. 02:30 on 10 March
    // doesn't exist; with the EST offset of five hours it is 07:30 UTC, an hour later on the
    // clock. The day before has no change and serves as the plain case.
    const Case cases[] = {
        {1, 30, "-d11/3", utc_time(2024, 11, 3, 5, 30, 0)},  // 01:30 EDT
        {2, 30, "-d3/10", utc_time(2024, 3, 10, 7, 30, 0)},  // 03:30 EDT
        {2, 30, "-d3/9", utc_time(2024, 3, 9, 7, 30, 0)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arg);
        ScriptedConsole console;
        ViewerRun run(stdout, console);
        run.cursor.time = utc_time(2024, 1, 15, c.hour + 5, c.minute, 0);  // EST
        ASSERT_EQ(read_arguments(run, {c.arg}), ArgsOutcome::listing);
        // Moments are compared, not texts: both occurrences of 01:30 would print the same.
        EXPECT_EQ(run.cursor.time, c.expected);
    }
}

namespace {

using kalvio::testing::Env;
using kalvio::testing::lookup_in;

// The first four bytes of the banner are the owner part, which a user name replaces whatever its
// own length.
const std::string owner_dropped(texts::banner.substr(4));

}  // namespace

TEST(Environment, UserNameForTheTitle) {
    struct Case { Env env; std::vector<std::string> args; std::string title; };
    // KVUSER is used whole and comes before USER, AUTHOR and XGE.USER, in that order; the variable
    // names are case-sensitive. The other three are cut after two characters, not bytes: "山田" is
    // four bytes, "ﾔﾏ" two. Escape sequences before the second character are kept and not counted,
    // those after it are dropped, so "TA\x1b[m" gives "TA". An unfinished sequence is kept to the
    // end of the value.
    const Case cases[] = {
        {{}, {}, std::string(texts::banner)},
        {{{"KVUSER", "TARO"}}, {}, "TARO" + owner_dropped},
        {{{"USER", "TARO"}}, {}, "TA" + owner_dropped},
        {{{"AUTHOR", "JIRO"}}, {}, "JI" + owner_dropped},
        {{{"XGE.USER", "SABURO"}}, {}, "SA" + owner_dropped},
        {{{"KVUSER", "TARO"}, {"USER", "HANAKO"}}, {}, "TARO" + owner_dropped},
        {{{"USER", "HANAKO"}, {"AUTHOR", "JIRO"}, {"XGE.USER", "SABURO"}}, {}, "HA" + owner_dropped},
        {{{"AUTHOR", "JIRO"}, {"XGE.USER", "SABURO"}}, {}, "JI" + owner_dropped},
        {{{"user", "taro"}, {"Kvuser", "x"}}, {}, std::string(texts::banner)},
        // Set but empty still replaces the owner part.
        {{{"USER", ""}}, {}, owner_dropped},
        {{{"KVUSER", ""}, {"USER", "TARO"}}, {}, owner_dropped},
        {{{"USER", "山田太郎"}}, {}, "山田" + owner_dropped},
        {{{"USER", "ﾔﾏﾀﾞ"}}, {}, "ﾔﾏ" + owner_dropped},
        {{{"USER", "T"}}, {}, "T" + owner_dropped},
        {{{"USER", "山"}}, {}, "山" + owner_dropped},
        {{{"USER", "\x82"}}, {}, "\x82" + owner_dropped},
        {{{"USER", "\x1b[31mTARO"}}, {}, "\x1b[31mTA" + owner_dropped},
        {{{"USER", "T\x1b[1;4mARO"}}, {}, "T\x1b[1;4mA" + owner_dropped},
        // A sequence right after a sequence is kept whole too, not taken as a character.
        {{{"USER", "\x1b[1m\x1b[31mTARO"}}, {}, "\x1b[1m\x1b[31mTA" + owner_dropped},
        {{{"USER", "T\x1b[1m\x1b[4m\x1b[5mARO"}}, {}, "T\x1b[1m\x1b[4m\x1b[5mA" + owner_dropped},
        {{{"USER", "TA\x1b[m"}}, {}, "TA" + owner_dropped},
        {{{"USER", "\x1b[31"}}, {}, "\x1b[31" + owner_dropped},
        {{{"KVUSER", std::string(300, 'k')}}, {}, std::string(300, 'k') + owner_dropped},
        {{{"KVUSER", "TARO"}}, {"-e"}, std::string(texts::banner)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        ScriptedConsole console;
        ViewerRun run(stdout, console);
        // The arguments come first because -e has to be known before the environment is taken.
        read_arguments(run, c.args);
        take_environment(run, lookup_in(c.env));
        EXPECT_EQ(run.title_text, c.title);
    }
}

TEST(Environment, StatusWords) {
    struct Case { Env env; std::vector<std::string> args; std::string words[3]; };
    const std::string on_air = default_status_words[0], ended = default_status_words[1],
                      soon = default_status_words[2];
    // A word is cut to ten bytes without splitting a character. "123456789放" would need 9 + 2 =
    // 11, so 放 goes and nine bytes stay, while five double-byte characters make exactly ten. A
    // variable that is set but empty gives an empty word, not the default.
    const Case cases[] = {
        {{}, {}, {on_air, ended, soon}},
        {{{"KVONAIR", "ON"}, {"KVEND", "END"}, {"KVSOON", "SOON"}}, {}, {"ON", "END", "SOON"}},
        {{{"KVEND", ""}}, {}, {on_air, "", soon}},
        {{{"KVSOON", "ABCDEFGHIJKL"}}, {}, {on_air, ended, "ABCDEFGHIJ"}},
        {{{"KVONAIR", "ABCDEFGHIJ"}}, {}, {"ABCDEFGHIJ", ended, soon}},
        {{{"KVONAIR", "12345678放"}}, {}, {"12345678放", ended, soon}},
        // The 10th byte begins a double-byte character: the character goes.
        {{{"KVONAIR", "123456789放"}}, {}, {"123456789", ended, soon}},
        // The 10th byte ends one ("放" is 95 FA): the character stays whole.
        {{{"KVONAIR", "12345678放a"}}, {}, {"12345678放", ended, soon}},
        {{{"KVONAIR", "放送中です！！"}}, {}, {"放送中です", ended, soon}},
        {{{"KVONAIR", "123456789ｱｲ"}}, {}, {"123456789ｱ", ended, soon}},
        {{{"KVONAIR", "ON"}}, {"-e"}, {on_air, ended, soon}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.words[0] + "|" + c.words[1] + "|" + c.words[2]);
        ScriptedConsole console;
        ViewerRun run(stdout, console);
        read_arguments(run, c.args);
        take_environment(run, lookup_in(c.env));
        // Checking the three slots together shows that setting one word leaves the others at their
        // defaults.
        for (int slot = 0; slot < 3; ++slot) EXPECT_EQ(run.status_words[slot], c.words[slot]);
    }
}

TEST(Environment, CalendarIsTheLawUnlessTheTableIsAskedFor) {
    struct Case { Env env; std::vector<std::string> args; bool table; };
    const Case cases[] = {
        {{}, {}, false},
        {{{"KVCALENDAR", "table"}}, {}, true},
        {{{"KVCALENDAR", "table"}}, {"-e"}, false},
        {{{"KVCALENDAR", "law"}}, {}, false},
        {{{"KVCALENDAR", ""}}, {}, false},
        {{{"KVCALENDAR", "TABLE"}}, {}, false},
        {{{"KVCALENDAR", "table "}}, {}, false},
        {{{"KVCALENDAR", "tables"}}, {}, false},
        {{{"kvcalendar", "table"}}, {}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.env.empty() ? "(unset)" : c.env.begin()->first + "=" + c.env.begin()->second);
        ScriptedConsole console;
        ViewerRun run(stdout, console);
        read_arguments(run, c.args);
        take_environment(run, lookup_in(c.env));
        EXPECT_EQ(run.options.table_calendar, c.table);
    }
}
