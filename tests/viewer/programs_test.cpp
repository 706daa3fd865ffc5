// Programme lines composed in-process: the splits of the time range and title, the
// column widths, the colour variants and the status words.
#include <gtest/gtest.h>

#include "util/text.h"

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>

#include "viewer/console.h"
#include "viewer/programs.h"
#include "viewer/viewer_run.h"

using namespace kalvio;
using kalvio::testing::local_time;

namespace {

struct SilentConsole : Console {
    void write(std::string_view) override {}
    int read_key() override { return ' '; }
};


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
        char* bytes = nullptr;
        std::size_t size = 0;
        std::FILE* out = open_memstream(&bytes, &size);
        SilentConsole console;
        ViewerRun run(out, console);
        run.options = options;
        run.options.paging = false;
        run.colors = colors;
        if (!status_words.empty()) {
            for (int i = 0; i < 3; ++i) run.status_words[i] = status_words[i];
        }
        run.cursor.now = now;
        run.cursor.time = listed ? listed : now;
        run.scan.entry_highlight = highlight;
        run.scan.line_pos = text.c_str();
        const int result = show_program_entry(run, day_number);
        std::fclose(out);
        Shown shown{result, std::string(bytes, size)};
        std::free(bytes);
        return shown;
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
                  "\x1b[32" + v + "21:00～\x1b[37" + v + " ドラマ" + blanks(43) + "\x1b[37" + v + "8ch" + blanks(9) +
                      c.status + reset + "\n");
    }
}

TEST_F(ProgramLine, UnknownTimeEndsWithReset) {
    colors = default_colors;
    EXPECT_EQ(show("??:?\?-??:??,特番,").out,
              "\x1b[32m??:??～\x1b[37m 特番" + blanks(45) + "\x1b[37m" + reset + "\n");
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
