// Programme lines composed in-process: the splits of the time range and title, the
// column widths, the colour variants and the status words.
#include <gtest/gtest.h>

#include "util/captured_out.h"
#include "util/clock.h"
#include "util/scripted_console.h"
#include "util/text.h"

#include <cstdlib>
#include <ctime>
#include <string>

#include "viewer/console.h"
#include "viewer/day_loop.h"
#include "viewer/programs.h"
#include "viewer/viewer_run.h"

using namespace kalvio;
using kalvio::testing::CapturedOut;
using kalvio::testing::local_time;
using kalvio::testing::ScriptedConsole;

namespace {

std::string blanks(std::size_t n) { return std::string(n, ' '); }

const std::string reset = "\x1b[m";

// One call of show_program_entry on a fresh run; Monday 21 December 2026 is listed.
class ProgramLine : public ::testing::Test {
protected:
    void SetUp() override {
        setenv("TZ", "JST-9", 1);
        tzset();
        at(12, 0, 0);
    }

    void at(int hour, int minute, int second) { now = local_time(2026, 12, 21, hour, minute, second); }

    struct Shown {
        int result;
        std::string out;
    };

    Shown show(const std::string& text, int day_number = 1) {
        CapturedOut out;
        ScriptedConsole console({}, ' ');
        ViewerRun run(out.file(), console);
        run.options = options;
        run.options.paging = false;
        run.colors = colors;
        if (!status_words.empty()) {
            for (int i = 0; i < 3; ++i) run.status_words[i] = status_words[i];
        }
        run.cursor.now = now;
        run.cursor.time = listed ? listed : now;
        refresh_day_fields(run);
        run.scan.entry_highlight = highlight;
        run.scan.line_pos = text.c_str();
        const int result = show_program_entry(run, day_number);
        return Shown{result, out.bytes()};
    }

    ViewerOptions options;
    ColorTable colors = no_colors;
    std::uint8_t highlight = 0;
    std::vector<std::string> status_words;
    std::time_t now = 0;
    std::time_t listed = 0;  // the listed day, when it is not the day of `now`
};

}  // namespace

// A time range with title is four time fields of at most two characters, then the
// title up to a ","; everything after that "," is the note, commas and all.
TEST_F(ProgramLine, SplitsTimeRangeTitleAndNote) {
    const char* declined[] = {
        "021:00-21:54,T,N", "21:000-21:54,T,N", "21:00-021:54,T,N", "21:00-21:054,T,N",
        "21:00-21:54,T",    "21:00-21:54",      "21:00,21:54,T,N",  "",
    };
    for (const char* text : declined) {
        SCOPED_TRACE(text);
        const Shown shown = show(text);
        EXPECT_EQ(shown.result, 0);
        EXPECT_EQ(shown.out, "");
    }
    at(6, 0, 0);  // before every start below, past the soon window
    const std::string no_status = blanks(10);
    const struct {
        const char* text;
        std::string line;
    } printed[] = {
        {"21:00-21:54,T,N", "21:00～ T" + blanks(48) + "N" + blanks(11) + no_status + "\n"},
        {" 9: 5-10:00,T,", " 9:05～ T" + blanks(48) + blanks(12) + no_status + "\n"},
        {"9:5-23:0,,a,b,c", " 9:05～ " + blanks(49) + "a,b,c" + blanks(7) + no_status + "\n"},
        {"21:-22:,T,", "21:00～ T" + blanks(48) + blanks(12) + no_status + "\n"},
        {":-:,T,N", "??:??～ T" + blanks(48) + "N\n"},
        {"??:?\?-??:??,T,N", "??:??～ T" + blanks(48) + "N\n"},
        {"x:y-z:w,!1T,N", "??:??～ !1T" + blanks(46) + "N\n"},
    };
    for (const auto& c : printed) {
        SCOPED_TRACE(c.text);
        const Shown shown = show(c.text);
        EXPECT_EQ(shown.result, 1);
        EXPECT_EQ(shown.out, c.line);
    }
}

// Title to 49 bytes and note to 12, nothing when longer; with short pieces the line
// takes the 79 columns of an entry line.
TEST_F(ProgramLine, PadsTitleAndNote) {
    struct Case {
        std::size_t title, note, title_blanks, note_blanks;
    };
    const Case cases[] = {
        {48, 11, 1, 1}, {49, 12, 0, 0}, {50, 13, 0, 0},
        {48, 13, 1, 0}, {50, 11, 0, 1}, {0, 0, 49, 12},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.title << " " << c.note);
        const std::string title(c.title, 't'), note(c.note, 'n');
        const Shown shown = show("21:00-21:54," + title + "," + note);
        EXPECT_EQ(shown.out, "21:00～ " + title + blanks(c.title_blanks) + note + blanks(c.note_blanks) +
                                 blanks(10) + "\n");
    }
    const Shown short_line = show("21:00-21:54,ドラマ,8ch");
    EXPECT_EQ(short_line.out.size(), 79u + 1);
}

TEST_F(ProgramLine, LongTitleAndNoteStayWhole) {
    std::string title, note;
    for (int i = 0; i < 150; ++i) title += "番";
    for (int i = 0; i < 100; ++i) note += "注,";
    const Shown shown = show("21:00-21:54," + title + "," + note);
    EXPECT_EQ(shown.out, "21:00～ " + title + note + blanks(10) + "\n");
}

// An end of 0:00 is unknown: no blanks after the note and no status, at any moment,
// also long after the start and in yesterday's listing.
TEST_F(ProgramLine, UnknownEndHasNoStatus) {
    const std::string line = "23:00～ 深夜" + blanks(45) + "N\n";
    options.hide_past_programs = true;
    for (int hour : {12, 22, 23}) {
        SCOPED_TRACE(hour);
        at(hour, 59, 59);
        EXPECT_EQ(show("23:00-0:00,深夜,N").out, line);
    }
    EXPECT_EQ(show("23:00-0:00,深夜,N", 0).out, line);
    EXPECT_EQ(show("??:?\?-??:??,深夜,N", 0).out, "??:??～ 深夜" + blanks(45) + "N\n");
}

TEST_F(ProgramLine, YesterdaysKnownTimesHaveEnded) {
    at(0, 10, 0);
    options.hide_past_programs = true;
    EXPECT_EQ(show("23:30-0:30,T,", 0).result, 0);
    options.hide_past_programs = false;
    // Its listed day is today: were it not yesterday's it would be far in the future.
    EXPECT_EQ(show("23:30-0:30,T,", 0).out, "23:30～ T" + blanks(48) + blanks(12) + " おわり☆ \n");
}

// Every colour of a highlighted line takes its highlighted variant; -u changes only
// the on-air and soon sequences, never the words.
TEST_F(ProgramLine, ColourVariants) {
    colors = default_colors;
    struct Case {
        std::uint8_t highlight;
        bool non_pc98;
        int hour, minute;
        const char* status;  // sequence and word
    };
    const Case cases[] = {
        {0, false, 21, 30, "\x1b[33;5m 放送中！ "}, {1, false, 21, 30, "\x1b[43;5m 放送中！ "},
        {0, true, 21, 30, "\x1b[33m 放送中！ "},   {1, true, 21, 30, "\x1b[33;7m 放送中！ "},
        {0, false, 20, 58, "\x1b[36;5mもうすぐ!!"}, {1, false, 20, 58, "\x1b[46;5mもうすぐ!!"},
        {0, true, 20, 58, "\x1b[36mもうすぐ!!"},   {1, true, 20, 58, "\x1b[36;7mもうすぐ!!"},
        {0, false, 22, 0, "\x1b[35m おわり☆ "},    {1, false, 22, 0, "\x1b[35;7m おわり☆ "},
        {0, true, 22, 0, "\x1b[35m おわり☆ "},     {1, true, 22, 0, "\x1b[35;7m おわり☆ "},
        {0, false, 12, 0, "          "},          {1, true, 12, 0, "          "},
    };
    options.hide_past_programs = false;
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << int(c.highlight) << c.non_pc98 << " " << c.hour << ":" << c.minute);
        highlight = c.highlight;
        options.non_pc98_colors = c.non_pc98;
        at(c.hour, c.minute, 0);
        const std::string v = c.highlight ? ";7m" : "m";
        EXPECT_EQ(show("21:00-21:54,ドラマ,8ch").out,
                  "\x1b[32" + v + "21:00～\x1b[39" + v + " ドラマ" + blanks(43) + "\x1b[39" + v + "8ch" + blanks(9) +
                      c.status + reset + "\n");
    }
}

TEST_F(ProgramLine, UnknownTimeEndsWithReset) {
    colors = default_colors;
    EXPECT_EQ(show("??:?\?-??:??,特番,").out,
              "\x1b[32m??:??～\x1b[39m 特番" + blanks(45) + "\x1b[39m" + reset + "\n");
}

TEST_F(ProgramLine, StatusWordsComeFromTheRun) {
    status_words = {"ON", "", "SOON"};
    options.hide_past_programs = false;
    const std::string head = "21:00～ T" + blanks(48) + blanks(12);
    at(21, 0, 0);
    EXPECT_EQ(show("21:00-21:54,T,").out, head + "ON\n");
    at(20, 59, 0);
    EXPECT_EQ(show("21:00-21:54,T,").out, head + "SOON\n");
    at(23, 0, 0);
    EXPECT_EQ(show("21:00-21:54,T,").out, head + "\n");
}

// An end after midnight is on the next calendar day at its wall-clock time, also when
// the clock changes that night (a day of 23 or 25 hours).
TEST_F(ProgramLine, EndAfterMidnightAcrossClockChange) {
    setenv("TZ", "EST5EDT,M3.2.0,M11.1.0", 1);
    tzset();
    options.hide_past_programs = false;
    const std::string head = "23:00～ T" + blanks(48) + blanks(12);
    listed = local_time(2026, 3, 7, 12, 0, 0);
    now = local_time(2026, 3, 8, 3, 31, 0);
    EXPECT_EQ(show("23:00-3:30,T,").out, head + " おわり☆ \n");
    now = local_time(2026, 3, 8, 3, 30, 59);
    EXPECT_EQ(show("23:00-3:30,T,").out, head + " 放送中！ \n");
    listed = local_time(2026, 10, 31, 12, 0, 0);
    now = local_time(2026, 11, 1, 2, 30, 59);
    EXPECT_EQ(show("23:00-2:30,T,").out, head + " 放送中！ \n");
    now = local_time(2026, 11, 1, 2, 31, 0);
    EXPECT_EQ(show("23:00-2:30,T,").out, head + " おわり☆ \n");
}

// On the days the clock changes a programme's times are settled as the calendar settles
// them: a wall-clock time that occurs twice is its first occurrence, one that is skipped
// is read with the UTC offset from before the gap. The end is on the next day only when
// its written time is earlier than the start's. Each moment below is worked out by
// hand in UTC, so none depends on how a local time would be guessed.
TEST_F(ProgramLine, StatusAroundClockChanges) {
    const char* const eastern = "EST5EDT,M3.2.0,M11.1.0";   // 10 Mar 2024 02:00 EST to 03:00 EDT; 3 Nov 02:00 EDT to 01:00 EST
    const char* const southern = "AEST-10AEDT,M10.1.0,M4.1.0/3";  // 6 Oct 2024 02:00 AEST to 03:00 AEDT; 7 Apr 03:00 AEDT to 02:00 AEST
    struct Moment { int year, month, day, hour, minute, second; };
    struct Case { const char* zone; const char* program; Moment now_utc; const char* status; };
    const char* const none = "          ";
    const char* const on_air = " 放送中！ ";
    const char* const ended = " おわり☆ ";
    const char* const soon = "もうすぐ!!";
    const Case cases[] = {
        // Skipped hour: 2:30 is read as EST, 07:30 UTC (03:30 EDT); the end 2:45:59 is 07:45:59.
        {eastern, "2:30-2:45", {2024, 3, 10, 6, 30, 0}, none},  // 01:30 EST, an hour before
        {eastern, "2:30-2:45", {2024, 3, 10, 7, 24, 59}, none},
        {eastern, "2:30-2:45", {2024, 3, 10, 7, 25, 0}, soon},
        {eastern, "2:30-2:45", {2024, 3, 10, 7, 30, 0}, on_air},
        {eastern, "2:30-2:45", {2024, 3, 10, 7, 45, 59}, on_air},
        {eastern, "2:30-2:45", {2024, 3, 10, 7, 46, 0}, ended},
        // 1:30 EST is 06:30; the end 2:30:59 in the gap is 07:30:59.
        {eastern, "1:30-2:30", {2024, 3, 10, 6, 59, 59}, on_air},
        {eastern, "1:30-2:30", {2024, 3, 10, 7, 30, 59}, on_air},
        {eastern, "1:30-2:30", {2024, 3, 10, 7, 31, 0}, ended},
        // The start 2:30 (07:30) reads later than the end 3:10:59 EDT (07:10:59), and the end
        // stays on the day: never on air, never soon.
        {eastern, "2:30-3:10", {2024, 3, 10, 6, 59, 0}, none},  // 01:59 EST
        {eastern, "2:30-3:10", {2024, 3, 10, 7, 10, 59}, none},
        {eastern, "2:30-3:10", {2024, 3, 10, 7, 11, 0}, ended},
        {eastern, "2:30-3:10", {2024, 3, 10, 7, 26, 0}, ended},  // 4 minutes before the start
        {eastern, "2:30-3:10", {2024, 3, 10, 7, 30, 0}, ended},
        {eastern, "2:30-3:10", {2024, 3, 11, 3, 59, 0}, ended},  // 23:59 EDT
        // An end written earlier than the start is on the next day, though its moment on
        // the day (2:30 in the gap, 07:30:59) would come after the start 3:10 EDT (07:10).
        {eastern, "3:10-2:30", {2024, 3, 10, 7, 31, 0}, on_air},
        {eastern, "3:10-2:30", {2024, 3, 11, 3, 59, 0}, on_air},
        // 23:30 EDT is 03:30 the next day in UTC; 0:30:59 EDT the day after, 04:30:59.
        {eastern, "23:30-0:30", {2024, 3, 11, 3, 25, 0}, soon},
        {eastern, "23:30-0:30", {2024, 3, 11, 3, 59, 0}, on_air},
        // Repeated hour: 1:59 is 01:59 EDT, 05:59 UTC; 2:30 occurs once, 02:30 EST, 07:30 UTC.
        {eastern, "1:59-2:30", {2024, 11, 3, 5, 53, 59}, none},
        {eastern, "1:59-2:30", {2024, 11, 3, 5, 55, 0}, soon},  // 01:55 EDT
        {eastern, "1:59-2:30", {2024, 11, 3, 5, 59, 0}, on_air},
        {eastern, "1:59-2:30", {2024, 11, 3, 6, 30, 0}, on_air},  // 01:30 EST
        {eastern, "1:59-2:30", {2024, 11, 3, 7, 30, 59}, on_air},
        {eastern, "1:59-2:30", {2024, 11, 3, 7, 31, 0}, ended},
        // 1:10 to 1:20:59 EDT is 05:10 to 05:20:59; its second occurrence is no second showing.
        {eastern, "1:10-1:20", {2024, 11, 3, 5, 5, 0}, soon},
        {eastern, "1:10-1:20", {2024, 11, 3, 5, 20, 59}, on_air},
        {eastern, "1:10-1:20", {2024, 11, 3, 5, 21, 0}, ended},
        {eastern, "1:10-1:20", {2024, 11, 3, 6, 15, 0}, ended},  // 01:15 EST
        // 1:30-1:10 ends at 1:10 the next day, so it is on air through the second 1:15.
        {eastern, "1:30-1:10", {2024, 11, 3, 5, 25, 0}, soon},
        {eastern, "1:30-1:10", {2024, 11, 3, 5, 30, 0}, on_air},
        {eastern, "1:30-1:10", {2024, 11, 3, 6, 15, 0}, on_air},  // 01:15 EST
        // 2:30 EST (07:30) to 1:30 the next day.
        {eastern, "2:30-1:30", {2024, 11, 3, 7, 29, 59}, soon},
        {eastern, "2:30-1:30", {2024, 11, 4, 4, 59, 0}, on_air},  // 23:59 EST
        // 23:30 EST is 04:30 the next day in UTC.
        {eastern, "23:30-0:30", {2024, 11, 4, 4, 25, 0}, soon},
        {eastern, "23:30-0:30", {2024, 11, 4, 4, 30, 0}, on_air},
        // Skipped hour in the south: 2:30 is read as AEST, 16:30 UTC the day before (03:30 AEDT).
        {southern, "2:30-2:45", {2024, 10, 5, 16, 24, 59}, none},
        {southern, "2:30-2:45", {2024, 10, 5, 16, 25, 0}, soon},
        {southern, "2:30-2:45", {2024, 10, 5, 16, 30, 0}, on_air},
        {southern, "2:30-2:45", {2024, 10, 5, 16, 45, 59}, on_air},
        {southern, "2:30-2:45", {2024, 10, 5, 16, 46, 0}, ended},
        // 2:30-3:10: the end 3:10:59 AEDT is 16:10:59, before the start: never on air.
        {southern, "2:30-3:10", {2024, 10, 5, 16, 10, 59}, none},
        {southern, "2:30-3:10", {2024, 10, 5, 16, 11, 0}, ended},
        {southern, "2:30-3:10", {2024, 10, 5, 16, 30, 0}, ended},
        // Repeated hour in the south: 2:30 is 02:30 AEDT, 15:30 UTC the day before.
        {southern, "2:30-2:45", {2024, 4, 6, 15, 25, 0}, soon},
        {southern, "2:30-2:45", {2024, 4, 6, 15, 30, 0}, on_air},
        {southern, "2:30-2:45", {2024, 4, 6, 15, 46, 0}, ended},
        {southern, "2:30-2:45", {2024, 4, 6, 16, 35, 0}, ended},  // 02:35 AEST
        // 2:50 AEDT is 15:50 UTC; 3:10:59 occurs once, AEST, 17:10:59 UTC.
        {southern, "2:50-3:10", {2024, 4, 6, 16, 40, 0}, on_air},  // 02:40 AEST
        {southern, "2:50-3:10", {2024, 4, 6, 17, 10, 59}, on_air},
        {southern, "2:50-3:10", {2024, 4, 6, 17, 11, 0}, ended},
    };
    options.hide_past_programs = false;
    for (const auto& c : cases) {
        const Moment& m = c.now_utc;
        SCOPED_TRACE(::testing::Message() << c.zone << " " << c.program << " at " << m.year << "-" << m.month << "-"
                                          << m.day << " " << m.hour << ":" << m.minute << ":" << m.second << "Z");
        setenv("TZ", c.zone, 1);
        tzset();
        now = kalvio::testing::utc_time(m.year, m.month, m.day, m.hour, m.minute, m.second);
        const std::string program = c.program;
        const std::string start = program.substr(0, program.find('-'));
        EXPECT_EQ(show(program + ",T,").out,
                  (start.size() < 5 ? " " : "") + start + "～ T" + blanks(48) + blanks(12) + c.status + "\n");
    }
}
