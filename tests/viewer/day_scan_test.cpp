// Which data lines apply on a listed day, and how entries and label headings print.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/viewer/day_fixture.h"
#include "viewer/day_loop.h"

using namespace kalvio;
using kalvio::testing::DayRun;
using kalvio::testing::entry_text;

namespace {

using Lines = std::vector<std::string>;

// The lines between the heading and the separator of a day listed alone, as texts.
Lines listed(const std::string& data, const char* moment, bool show_entries = true,
             bool show_programs = false) {
    // Each call builds its own DayRun, so nothing read or printed for one day can carry over into
    // the next case. Slot 1 is the day of the moment itself; the days before and after it are not
    // scanned.
    DayRun day(data, moment);
    list_day(day.run, 1, show_entries, show_programs);
    Lines lines = day.output_lines();
    EXPECT_GE(lines.size(), 2u);
    EXPECT_EQ(lines.back(), std::string(79, '='));
    Lines texts;
    for (std::size_t i = 1; i + 1 < lines.size(); ++i) {
        // An entry line starts with eight blanks and is reduced to its text by entry_text.
        // Anything else gets an "@" in front, so that a label heading cannot pass for an entry
        // with the same words. A holiday's name line is indented like an entry and therefore comes
        // back without the "@".
        texts.push_back(lines[i].starts_with("        ") ? entry_text(lines[i]) : "@" + lines[i]);
    }
    return texts;
}

// March 2027: the 3rd, 10th, 17th, 24th and 31st are Wednesdays; March is odd and a
// third-quarter-month (3, 6, 9, 12), April even and 1, 4, 7, 10, May odd and 2, 5, 8, 11.
const std::string star_entries =
    "*水/1,week13\r\n"
    "*水/2,week24\r\n"
    "*水/,weekly\r\n"
    "*水/0,weekly0\r\n"
    "*水/x,weekly-x\r\n"
    "*水/ 1,week13-blank\r\n"
    "*水/3,never-k3\r\n"
    "*水/-1,never-k-1\r\n"
    "*水/65537,week13-k-wraps\r\n"
    "* 水/,never-blank-selector\r\n"
    "*水 /,never-selector-blank\r\n"
    "*木/,thursday\r\n"
    "**/3,monthly3\r\n"
    "**x/10,monthly10x\r\n"
    "*1/3,odd3\r\n"
    "*1x/3,odd3x\r\n"
    "*2/3,even3\r\n"
    "*4/3,q147\r\n"
    "*5/3,q258\r\n"
    "*6/3,q369\r\n"
    "*3/3,never3\r\n"
    "*7/3,never7\r\n"
    "*/3,never-empty-selector\r\n"
    "*水1,never-no-slash\r\n"
    "*水/1 never-no-comma\r\n"
    "*水x/1,never-weekday-and-more\r\n"
    "**/3 never-monthly-no-comma\r\n"
    "*\r\n"
    "*水\r\n"
    "*水/";

}  // namespace

// The number after a weekday's slash picks weeks: 1 is the first and third, 2 the second and
// fourth, and 0, a letter or nothing means every week. The 17th is the third Wednesday and shows
// week13, while the 31st is the fifth and shows neither numbered kind. 65537 is 65536 + 1 and
// counts as 1 in 16 bits. After "**" or a month class the number is the day of the month instead.
TEST(DayScan, StarEntries) {
    struct Case { const char* day; Lines shown; };
    // Expected texts stand in the order of the data lines, since the scan prints as it reads. 3
    // April is a Saturday, so only the entries tied to the day of the month remain. 3 June is a
    // Thursday in an even month with 6 in its quarter group, which gives thursday, monthly3, even3
    // and q369.
    const Case cases[] = {
        {"2027-03-03 12:00", {"week13", "weekly", "weekly0", "weekly-x", "week13-blank", "week13-k-wraps",
                              "monthly3",
                              "odd3", "odd3x", "q369"}},
        {"2027-03-10 12:00", {"week24", "weekly", "weekly0", "weekly-x", "monthly10x"}},
        {"2027-03-17 12:00", {"week13", "weekly", "weekly0", "weekly-x", "week13-blank", "week13-k-wraps"}},
        {"2027-03-24 12:00", {"week24", "weekly", "weekly0", "weekly-x"}},
        {"2027-03-31 12:00", {"weekly", "weekly0", "weekly-x"}},
        {"2027-03-04 12:00", {"thursday"}},
        {"2027-04-03 12:00", {"monthly3", "even3", "q147"}},
        {"2027-05-03 12:00", {"憲法記念日", "monthly3", "odd3", "odd3x", "q258"}},  // its name line first
        {"2027-06-03 12:00", {"thursday", "monthly3", "even3", "q369"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.day);
        EXPECT_EQ(listed(star_entries, c.day), c.shown);
    }
}

// Month and day are kept in 16 bits: 65539 - 65536 = 3 and -65533 + 65536 = 3 both match, while
// 65536 becomes 0 and matches no day. A leading P is dropped before a dated entry or a label line,
// but it does not bring a comment or a crossed-out line back to life.
TEST(DayScan, LineKindsAndDatedEntries) {
    const std::string data =
        "\r\n"
        "#3/3,comment\r\n"
        "#\r\n"
        "x\r\n"
        "X3/3,crossed\r\n"
        "x3/3,crossed-lower\r\n"
        "P3/3,prefixed\r\n"
        "p3/3,prefixed-lower\r\n"
        "P#3/3,never-p-comment\r\n"
        "PX3/3,never-p-crossed\r\n"
        "!@3/3,never-highlighted-at\r\n"
        "-3/3,never-deletion\r\n"
        "3/3,dated\r\n"
        " 3/ 3,blanks\r\n"
        "\t3/03,tab-and-zero\r\n"
        "3/3rd,suffix\r\n"
        "65539/3,month-wraps-in-16-bits\r\n"
        "3/-65533,day-wraps-in-16-bits\r\n"
        "3/65536,never-day-wraps-to-0\r\n"
        "03/3,\r\n"
        "3/4,never-other-day\r\n"
        "4/3,never-other-month\r\n"
        "3/3never-no-comma\r\n"
        "3,3,never-no-slash\r\n"
        "３/３,never-full-width\r\n"
        "3/3,10:00-11:00,dated-programme,note\r\n"
        "水,10:00-11:00,programme,note\r\n"
        "!水/3,never-weekday-month\r\n"
        "P@Aラベル\r\n"
        "3/3,after-p-label\r\n"
        "3/3,last";
    // The empty text comes from "03/3,", which is still an entry and prints a blank one. For a
    // dated line everything after the first comma is text, so the times and further commas of
    // dated-programme are printed as they stand.
    const Lines shown = {"prefixed", "prefixed-lower", "dated", "blanks", "tab-and-zero", "suffix",
                         "month-wraps-in-16-bits", "day-wraps-in-16-bits",
                         "", "10:00-11:00,dated-programme,note", "@ラベル", "after-p-label", "last"};
    EXPECT_EQ(listed(data, "2027-03-03 12:00"), shown);
    // With entries off the label heading goes too, because a heading is printed only ahead of an
    // entry that is shown.
    EXPECT_EQ(listed(data, "2027-03-03 12:00", false, false), Lines{});
    // A dated line with times in it stays an entry and is not listed as a programme. The Wednesday
    // programme from 10:00 to 11:00 is not listed at 12:00 either.
    EXPECT_EQ(listed(data, "2027-03-03 12:00", false, true), Lines{});
}

// Numbers are read whole, so 13 and 31 never match as 3, and leading zeros do not matter. Letters
// between a number and its delimiter are skipped, as in "3x/3y,". A line that ends before its
// comma gives no entry, and the last line checks this at the very end of the data, without a line
// ending.
TEST(DayScan, NumbersOfAnyLengthAndTheirDelimiters) {
    const std::string data =
        "3/3,one-digit\r\n"
        "03/03,two-digits\r\n"
        "003/003,three-digits\r\n"
        "13/3,never-13\r\n"
        "3/13,never-13th\r\n"
        "31/3,never-31\r\n"
        "3x/3y,suffixes\r\n"
        "3/3\r\n"
        "3/\r\n"
        "3\r\n"
        "**/003,star-three-digits\r\n"
        "**/3x,star-suffix\r\n"
        "**/13,never-star-13th\r\n"
        "*1/03,star-odd\r\n"
        "**/3";
    const Lines shown = {"one-digit", "two-digits", "three-digits", "suffixes", "star-three-digits",
                         "star-suffix", "star-odd"};
    EXPECT_EQ(listed(data, "2027-03-03 12:00"), shown);
}

TEST(DayScan, EntryLineBytes) {
    const std::string long_text(80, 'L');
    const std::string text71(71, 'M');
    const std::string text70(70, 'N');
    const std::string past_any_buffer(1000, 'W');
    const std::string data = "3/3,plain\r\n"
                             "!3/3,highlighted\r\n"
                             "3/3,!1cyan\r\n"
                             "!3/3,!2class-beats-highlight\r\n"
                             "3/3,!3white\r\n"
                             "3/3,!0class0\r\n"
                             "3/3,!9black\r\n"
                             "3/3,!xblack\r\n"
                             "3/3,!\r\n"
                             "3/3,\r\n"
                             "3/3," + long_text + "\r\n"
                             "3/3," + text71 + "\r\n"
                             "3/3," + text70 + "\r\n"
                             "3/3," + past_any_buffer + "\r\n";
    auto line = [](const std::string& colour, const std::string& text) {
        return colour + "        " + text + std::string(text.size() < 71 ? 71 - text.size() : 0, ' ') +
               "\x1b[m";
    };
    const Lines expected = {
        line("\x1b[39m", "plain"),
        line("\x1b[39;7m", "highlighted"),
        line("\x1b[36;7m", "cyan"),
        line("\x1b[33;7m", "class-beats-highlight"),
        line("\x1b[39;7m", "white"),
        line("\x1b[39m", "class0"),
        line("\x1b[30;7m", "black"),
        line("\x1b[30;7m", "black"),
        line("\x1b[30;7m", ""),
        line("\x1b[39m", ""),
        "\x1b[39m        " + long_text + "\x1b[m",
        "\x1b[39m        " + text71 + "\x1b[m",
        "\x1b[39m        " + text70 + " \x1b[m",
        "\x1b[39m        " + past_any_buffer + "\x1b[m",
    };
    DayRun day(data, "2027-03-03 12:00");
    day.with_colors();
    list_day(day.run, 1, true, false);
    Lines lines = day.output_lines();
    ASSERT_EQ(lines.size(), expected.size() + 2);
    EXPECT_EQ(Lines(lines.begin() + 1, lines.end() - 1), expected);
}

// The data has a colour class, a highlighted entry and a label heading, each of which would carry
// an escape in colour. The whole output is searched, so the day's heading and the separator are
// covered as well.
TEST(DayScan, WithoutColoursEntriesHaveNoEscapes) {
    DayRun day("3/3,!1cyan\r\n!3/3,plain\r\n@Aラベル\r\n3/3,x\r\n", "2027-03-03 12:00");
    list_day(day.run, 1, true, false);
    EXPECT_EQ(day.output().find('\x1b'), std::string::npos);
}

// A heading waits until an entry of its group is shown, so group B, with nothing for this day,
// leaves no trace. A bare "@", or one followed by a control character, ends the group before it
// and starts one with no heading that cannot be hidden. The second "@A" is a new group and prints
// its heading again.
TEST(LabelHeadings, OncePerGroupWithAnEntryShown) {
    const std::string long_name(120, 'n');
    const std::string data =
        "3/3,top\r\n"
        "@Aしごと\r\n"
        "3/3,a1\r\n"
        "3/4,not-today\r\n"
        "3/3,a2\r\n"
        "3/3,a3\r\n"
        "@Bあそび\r\n"
        "3/4,b-not-today\r\n"
        "@Cかくす\r\n"
        "3/3,c-hidden\r\n"
        "@\r\n"
        "3/3,bare\r\n"
        "@\x01ctl\r\n"
        "3/3,ctl\r\n"
        "@a小文字\r\n"
        "3/3,lower\r\n"
        "@D" + long_name + "\r\n"
        "3/3,d1\r\n"
        "@Aしごと\r\n"
        "3/3,a-again\r\n"
        "@E\r\n"
        "3/3,unnamed\r\n";
    struct Case { const char* hidden; bool no_labels; Lines shown; };
    // hidden_labels is a set of label characters in which case counts: "a" has to be listed beside
    // "A". no_labels drops only the headings, so c-hidden stays away in the last case because of
    // "C". Group E has a label but no name and prints an empty heading line, seen here as a lone
    // "@".
    const Case cases[] = {
        {"", false, {"top", "@しごと", "a1", "a2", "a3", "@かくす", "c-hidden", "bare", "ctl",
                     "@小文字", "lower", "@" + long_name, "d1", "@しごと", "a-again", "@", "unnamed"}},
        {"C", false, {"top", "@しごと", "a1", "a2", "a3", "bare", "ctl", "@小文字", "lower",
                      "@" + long_name, "d1", "@しごと", "a-again", "@", "unnamed"}},
        {"ACDEa", false, {"top", "bare", "ctl"}},
        {"C", true, {"top", "a1", "a2", "a3", "bare", "ctl", "lower", "d1", "a-again", "unnamed"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.hidden) + (c.no_labels ? " -l" : ""));
        DayRun day(data, "2027-03-03 12:00");
        day.run.options.hidden_labels = c.hidden;
        day.run.options.no_labels = c.no_labels;
        list_day(day.run, 1, true, false);
        Lines lines = day.output_lines();
        Lines texts;
        // The first and last lines are the day's heading and the separator. Writing the bound as i
        // + 1 keeps the unsigned size from wrapping if there is no output.
        for (std::size_t i = 1; i + 1 < lines.size(); ++i) {
            texts.push_back(lines[i].starts_with("        ") ? entry_text(lines[i]) : "@" + lines[i]);
        }
        EXPECT_EQ(texts, c.shown);
    }
}

// A label below 20h gives no heading and cannot be hidden, which is why "us" appears in every
// case. The string literals are split after each byte because a hex escape would otherwise swallow
// letters such as the "de" of "delete".
TEST(LabelHeadings, LabelCharacterIsAnUnsignedByte) {
    // Taken as a signed char, every byte from 80h up would fall below 20h.
    const std::string data =
        "@\x1f" "unit-separator\r\n3/3,us\r\n"
        "@\x7f" "delete\r\n3/3,del\r\n"
        "@\x80" "byte80\r\n3/3,b80\r\n"
        "@\xb1" "kana\r\n3/3,kana\r\n"
        "@\x82\xa0" "lead\r\n3/3,lead\r\n"
        "@\xff" "byteff\r\n3/3,bff\r\n";
    // A lead byte and its trail byte are one character, あ, whose name follows it.
    struct Case { const char* hidden; Lines shown; };
    // Hidden labels are matched by whole characters. 82h followed by FFh does not hide the group
    // labelled 82h A0h, and A0h on its own does not match that group's trail byte.
    const Case cases[] = {
        {"", {"us", "@delete", "del", "@byte80", "b80", "@kana", "kana", "@lead", "lead", "@byteff", "bff"}},
        {"\x1f\x80\x82\xff", {"us", "@delete", "del", "@kana", "kana", "@lead", "lead"}},
        {"\xa0\xb1", {"us", "@delete", "del", "@byte80", "b80", "@lead", "lead", "@byteff", "bff"}},
        {"\x82\xa0", {"us", "@delete", "del", "@byte80", "b80", "@kana", "kana", "@byteff", "bff"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.hidden);
        DayRun day(data, "2027-03-03 12:00");
        day.run.options.hidden_labels = c.hidden;
        list_day(day.run, 1, true, false);
        Lines lines = day.output_lines();
        Lines texts;
        for (std::size_t i = 1; i + 1 < lines.size(); ++i) {
            texts.push_back(lines[i].starts_with("        ") ? entry_text(lines[i]) : "@" + lines[i]);
        }
        EXPECT_EQ(texts, c.shown);
    }
}

TEST(LabelHeadings, HeadingBytes) {
    DayRun day("@Aしごと\r\n3/3,a1\r\n", "2027-03-03 12:00");
    day.with_colors();
    list_day(day.run, 1, true, false);
    // The heading is the name alone, in cyan, without its label character, indent or padding.
    // Index 1 is the line after the day's heading; at() throws if it is absent, which gtest
    // reports as a failure.
    EXPECT_EQ(day.output_lines().at(1), "\x1b[36mしごと\x1b[m");
}

TEST(LabelHeadings, TopEntriesHaveNoHeadingOnEveryDay) {
    // The file ends inside a group; the next day's scan starts with no group again.
    const std::string data = "*水/,top-wed\r\n*木/,top-thu\r\n@Aしごと\r\n**/3,a3\r\n**/4,a4\r\n";
    // Hiding A is the sharper case: if the second day began still inside group A, top-thu would
    // vanish with it.
    for (const char* hidden : {"", "A"}) {
        SCOPED_TRACE(hidden);
        DayRun day(data, "2027-03-03 12:00");
        day.run.options.hidden_labels = hidden;
        // Slot 0 is the day before the moment. With it off the run starts on the 3rd and goes on
        // to the 4th.
        day.run.options.show_modes[0] = 0;
        run_day_loop(day.run);
        const Lines lines = day.output_lines();
        Lines texts;
        for (const auto& l : lines) {
            // Only entries and the one known heading are kept, so day headings and separators stay
            // out of the comparison.
            if (l.starts_with("        ")) texts.push_back(entry_text(l));
            else if (l == "しごと") texts.push_back("@" + l);
        }
        if (*hidden) {
            EXPECT_EQ(texts, (Lines{"top-wed", "top-thu"}));
        } else {
            EXPECT_EQ(texts, (Lines{"top-wed", "@しごと", "a3", "top-thu", "@しごと", "a4"}));
        }
    }
}

TEST(LabelHeadings, GroupStartsMoveThePagerMark) {
    // A pause after 5 lines; a group that runs across it keeps its heading on the next
    // page, and so does the separator that starts the next day.
    const std::string data = "**/3,e1\r\n**/3,e2\r\n**/4,f1\r\n**/4,f2\r\n**/4,f3\r\n**/4,f4\r\n"
                             "@Aしごと\r\n**/3,a1\r\n**/3,a2\r\n**/3,a3\r\n**/3,a4\r\n**/3,a5\r\n";
    DayRun day(data, "2027-03-03 12:00");
    day.run.options.paging = true;
    day.run.options.page_lines = 4;
    // The pager's count is set to match page_lines before the run starts, so that the first page
    // has its full length.
    day.run.pager.label_lines_left = 4;
    day.run.options.show_modes[0] = 0;
    day.run.options.show_modes[2] = 1;
    run_day_loop(day.run);
    Lines names;
    for (const auto& l : day.output_lines()) {
        const std::size_t prompt = l.find(" キーをおしてね☆ ");
        // The prompt is overwritten after a carriage return, so the prompt and the next real line
        // arrive as one line of output. The text after the last return is that real line; "PAUSE"
        // is recorded first to keep the order seen on screen.
        std::string rest = prompt == std::string::npos ? l : l.substr(l.rfind('\r') + 1);
        if (prompt != std::string::npos) names.push_back("PAUSE");
        if (rest.starts_with("        ")) names.push_back(entry_text(rest));
        else if (rest.starts_with("=")) names.push_back("=");
        else if (rest.find("はぁ") != std::string::npos) names.push_back("day");
        else names.push_back(rest);
    }
    // The heading starts the group at mark 2, so the page after the first pause
    // keeps its two lines and the next pause comes three lines later. The separator
    // starts a group at mark 0: after the pause that follows it, one line and a pause.
    const Lines expected = {"day", "e1", "e2", "しごと", "a1", "PAUSE", "a2", "a3", "a4", "PAUSE",
                            "a5", "=", "day", "f1", "f2", "PAUSE", "f3", "PAUSE", "f4", "="};
    EXPECT_EQ(names, expected);
}
