// print_line and its pager, the more prompt, the separator and entry colours, with a
// scripted console.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "util/captured_out.h"
#include "util/scripted_console.h"
#include "viewer/console.h"
#include "viewer/options.h"
#include "viewer/viewer_run.h"

using namespace kalvio;
using kalvio::testing::CapturedOut;
using kalvio::testing::ScriptedConsole;

namespace {

const std::string prompt = "\x1b[35;7m キーをおしてね☆ \x1b[m";
const std::string erase = "\r                  \r";
const std::string abort_line = "\x1b[33m中止しちゃいます。\x1b[m\n";

// Prints `total` lines through print_line with the given options and tells after
// which line (counted from 1) each prompt came. A group starts before each line
// number in `group_starts`.
std::vector<int> pauses(const std::vector<std::string>& args, int total,
                        const std::vector<int>& group_starts = {}) {
    CapturedOut out;
    ScriptedConsole console(std::vector<int>(static_cast<std::size_t>(total), ' '));
    ViewerRun run(out.file(), console);
    EXPECT_EQ(read_arguments(run, args), ArgsOutcome::listing);
    start_pager(run);
    std::vector<int> after;
    int line = 0;
    console.on_write = [&](std::string_view bytes) {
        if (bytes == prompt) after.push_back(line);
    };
    for (line = 1; line <= total; ++line) {
        for (int start : group_starts) {
            if (start == line) start_pager_group(run);
        }
        run.line_buf = "line " + std::to_string(line);
        print_line(run);
    }
    return after;
}

}  // namespace

TEST(Pager, WherePausesCome) {
    struct Case {
        const char* what;
        std::vector<std::string> args;
        int total;
        std::vector<int> group_starts;
        std::vector<int> pauses;
    };
    const Case cases[] = {
        {"default: every 23 lines", {}, 70, {}, {23, 46, 69}},
        {"-m1: after every line", {"-m1"}, 4, {}, {1, 2, 3, 4}},
        {"-mx: after every line", {"-mx"}, 3, {}, {1, 2, 3}},
        {"-m5", {"-m5"}, 12, {}, {5, 10}},
        {"-m0: never", {"-m0"}, 200, {16}, {}},
        {"-m: never", {"-m"}, 200, {}, {}},
        {"-m05: never", {"-m05"}, 200, {}, {}},
        // Mark 14 at the heading on line 16: the pause after line 23 restarts the
        // count at 8 (the heading and seven lines), the next comes 15 lines later.
        {"group on line 16", {}, 70, {16}, {23, 38, 61}},
        {"-ml: groups ignored", {"-ml"}, 70, {16}, {23, 46, 69}},
        // A group whose heading is the first line after a pause (mark -1) and that
        // runs past the next pause gets one more line, then full pages.
        {"group right after a pause", {}, 80, {24}, {23, 46, 47, 70}},
        {"group on the first line", {}, 30, {1}, {23, 24}},
        {"-m10 with a group on line 4", {"-m10"}, 30, {4}, {10, 13, 23}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(pauses(c.args, c.total, c.group_starts), c.pauses);
    }
}

TEST(Pager, OtherKeysGoOnAndThePromptRowIsBlanked) {
    CapturedOut out;
    ScriptedConsole console({' ', 'x', '\r', Console::other_key});
    ViewerRun run(out.file(), console);
    read_arguments(run, {"-m2"});
    start_pager(run);
    std::vector<std::string> on_screen_at_prompt;
    console.on_write = [&](std::string_view bytes) {
        if (bytes == prompt) on_screen_at_prompt.push_back(out.flushed());
    };
    for (int i = 1; i <= 9; ++i) {
        run.line_buf = std::to_string(i);
        print_line(run);
    }
    EXPECT_EQ(out.bytes(), "1\n2\n3\n4\n5\n6\n7\n8\n9\n");
    EXPECT_EQ(console.written, prompt + erase + prompt + erase + prompt + erase + prompt + erase);
    // Every line before a pause has left the stream when its prompt is shown.
    EXPECT_EQ(on_screen_at_prompt,
              (std::vector<std::string>{"1\n2\n", "1\n2\n3\n4\n", "1\n2\n3\n4\n5\n6\n",
                                        "1\n2\n3\n4\n5\n6\n7\n8\n"}));
}

TEST(Pager, KeysThatEndTheListing) {
    for (int key : {int('q'), int('Q'), 0x1b}) {
        SCOPED_TRACE(key);
        CapturedOut out;
        ScriptedConsole console({key});
        ViewerRun run(out.file(), console);
        read_arguments(run, {"-m1"});
        start_pager(run);
        run.line_buf = "first";
        EXPECT_THROW(print_line(run), StopListing);
        EXPECT_EQ(out.bytes(), "first\n" + abort_line);
        EXPECT_EQ(console.written, prompt + erase);
    }
}

TEST(Pager, AbortMessageWithoutColours) {
    CapturedOut out;
    ScriptedConsole console({'q'});
    ViewerRun run(out.file(), console);
    read_arguments(run, {"-m1", "-c"});
    start_pager(run);
    run.line_buf = "first";
    EXPECT_THROW(print_line(run), StopListing);
    EXPECT_EQ(out.bytes(), "first\n中止しちゃいます。\n");
    EXPECT_EQ(console.written, " キーをおしてね☆ " + erase);
}

TEST(Pager, EndOfInputTurnsThePagerOff) {
    CapturedOut out;
    ScriptedConsole console({' '});  // one key, then the input is at its end
    ViewerRun run(out.file(), console);
    read_arguments(run, {"-m2"});
    start_pager(run);
    for (int i = 1; i <= 20; ++i) {
        run.line_buf = std::to_string(i);
        print_line(run);
    }
    // The prompt that finds no key is blanked as usual; none comes after it.
    EXPECT_EQ(console.written, prompt + erase + prompt + erase);
    EXPECT_EQ(console.reads, 2);
    const std::string printed = out.bytes();
    EXPECT_EQ(std::count(printed.begin(), printed.end(), '\n'), 20);
}

TEST(Separator, SeventyNineColumnsAndCounted) {
    CapturedOut out;
    ScriptedConsole console({' '});
    ViewerRun run(out.file(), console);
    read_arguments(run, {"-m1"});
    start_pager(run);
    print_separator(run);
    EXPECT_EQ(out.bytes(), "\x1b[33m" + std::string(79, '=') + "\x1b[m\n");
    EXPECT_EQ(console.reads, 1);
}

TEST(EntryColor, ClassAndHighlight) {
    struct Case { int color_class; int highlight; bool no_color; const char* sequence; };
    const Case cases[] = {
        {0, 0, false, "\x1b[39m"},     {0, 1, false, "\x1b[39;7m"},
        {1, 0, false, "\x1b[36;7m"},   {1, 1, false, "\x1b[36;7m"},
        {2, 0, false, "\x1b[33;7m"},   {3, 1, false, "\x1b[39;7m"},
        {9, 0, false, "\x1b[30;7m"},   {'x' - '0', 1, false, "\x1b[30;7m"},
        {255, 0, false, "\x1b[30;7m"}, {4, 0, false, "\x1b[30;7m"},
        {0, 0, true, ""},              {0, 1, true, ""},
        {1, 0, true, ""},              {9, 1, true, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.color_class * 10 + c.highlight);
        ScriptedConsole console;
        ViewerRun run(stdout, console);
        read_arguments(run, c.no_color ? std::vector<std::string>{"-c"} : std::vector<std::string>{"-e"});
        run.scan.entry_color_class = static_cast<std::uint8_t>(c.color_class);
        run.scan.entry_highlight = static_cast<std::uint8_t>(c.highlight);
        entry_color(run);
        EXPECT_EQ(run.scratch_buf, c.sequence);
    }
}
