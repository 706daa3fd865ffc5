// A terminal narrower than the listing: widths of a line, the rows it takes, the
// padding that stops at the last column but one, the pager that counts rows, and a
// resize that the next page follows.
#include <gtest/gtest.h>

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

// A scripted console on a terminal whose size the test sets.
class SizedConsole : public ScriptedConsole {
public:
    explicit SizedConsole(WindowSize size) : ScriptedConsole(std::vector<int>(64, ' ')), size(size) {}
    WindowSize window_size() override { return size; }
    WindowSize size;
};

}  // namespace

TEST(NarrowLayout, ColumnsAndRows) {
    struct Case { std::string line; int columns; std::size_t width; int rows; };
    const Case cases[] = {
        {"", 10, 0, 1},
        {std::string(10, 'a'), 10, 10, 1},  // up to the edge: the line end takes no row
        {std::string(11, 'a'), 10, 11, 2},
        {"\x1b[39;7m" + std::string(10, 'a') + "\x1b[m", 10, 10, 1},  // escapes take no column
        {std::string(9, 'a') + "あ", 10, 11, 2},  // a double-byte character does not straddle the edge
        {std::string(8, 'a') + "あ", 10, 10, 1},
        {std::string(10, 'a') + "ｱ", 10, 11, 2},  // half-width katakana: one column
        {"ｱｲｳ", 10, 3, 1},
        {std::string(25, 'a'), 10, 25, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(display_columns(c.line), c.width);
        EXPECT_EQ(rows_taken(c.line, c.columns), c.rows);
    }
    EXPECT_EQ(narrow_width(79), 79);
    EXPECT_EQ(narrow_width(80), 0);  // the listing's own layout
    EXPECT_EQ(narrow_width(0), 0);
}

TEST(NarrowLayout, PaddingStopsAtTheLastColumnButOne) {
    ScriptedConsole console;
    ViewerRun run(stdout, console);
    std::string line = "\x1b[39m        abc";
    append_padding(run, line, 68);
    EXPECT_EQ(line, "\x1b[39m        abc" + std::string(68, ' '));  // 80 columns and more: as ever

    run.narrow_columns = 40;
    line = "\x1b[39m        abc";
    append_padding(run, line, 68);
    EXPECT_EQ(display_columns(line), 39u);
    line = std::string(45, 'x');  // past the edge already: no padding at all
    append_padding(run, line, 10);
    EXPECT_EQ(line, std::string(45, 'x'));
    line = "ab";
    append_padding(run, line, 3);  // less than the room: as asked
    EXPECT_EQ(line, "ab   ");
}

TEST(NarrowLayout, SeparatorAndTitleForTheWidth) {
    CapturedOut out;
    SizedConsole console({20, 40});
    ViewerRun run(out.file(), console);
    run.options.paging = false;
    follow_window(run, {20, 40});
    start_pager(run);
    run.title_text = "ABC";
    print_title_line(run);
    print_separator(run);
    EXPECT_EQ(out.bytes(), "\x1b[33m==== \x1b[39mABC\x1b[33m " + std::string(30, '=') + "\x1b[m\n" +
                               "\x1b[33m" + std::string(39, '=') + "\x1b[m\n");
}

TEST(NarrowLayout, FilesAndPipesKeepTheListingsLayout) {
    ScriptedConsole console;
    ViewerRun run(stdout, console);
    run.output_is_terminal = false;
    follow_window(run, {20, 40});
    EXPECT_EQ(run.narrow_columns, 0);
    EXPECT_EQ(run.options.page_lines, 22);
}

// A page of 5 rows on a terminal 10 columns wide: a line of 2 rows that would push
// the page's first line away waits for the next page, the rest of this one is left
// blank and the prompt takes the last row.
TEST(NarrowLayout, PagerCountsRows) {
    CapturedOut out;
    SizedConsole console({6, 10});
    ViewerRun run(out.file(), console);
    ASSERT_EQ(read_arguments(run, {"-ml"}), ArgsOutcome::listing);
    follow_window(run, console.size);
    ASSERT_EQ(run.options.page_lines, 4);
    start_pager(run);
    std::vector<std::string> events;
    console.on_write = [&](std::string_view bytes) {
        std::fflush(out.file());
        events.push_back(bytes == prompt ? "prompt" : bytes == "\n\n" ? "two blank rows" : "erase");
    };
    const std::vector<std::string> lines = {"a", "b", std::string(15, 'c'), "d", std::string(15, 'e'), "f", "g"};
    for (const std::string& text : lines) {
        run.line_buf = text;
        print_line(run);
    }
    // a, b, cc (rows 1-4), d (row 5): a full page. ee, f, g (rows 1-4); the end.
    EXPECT_EQ(events, (std::vector<std::string>{"prompt", "erase"}));
    events.clear();

    start_pager(run);
    for (const std::string& text : {std::string("a"), std::string("b"), std::string("c"), std::string(25, 'd')}) {
        run.line_buf = text;
        print_line(run);
    }
    // The 3 rows of the last line don't fit the 2 that are left.
    EXPECT_EQ(events, (std::vector<std::string>{"two blank rows", "prompt", "erase"}));
}

TEST(NarrowLayout, TheNextPageFollowsAResize) {
    for (bool chosen : {false, true}) {
        SCOPED_TRACE(chosen);
        CapturedOut out;
        SizedConsole console({6, 60});
        ViewerRun run(out.file(), console);
        ASSERT_EQ(read_arguments(run, chosen ? std::vector<std::string>{"-ml", "-m5"} : std::vector<std::string>{"-ml"}),
                  ArgsOutcome::listing);
        follow_window(run, console.size);
        start_pager(run);
        console.on_write = [&](std::string_view bytes) {
            if (bytes == prompt) console.size = {11, 30};  // resized at the prompt
        };
        for (int i = 0; i < 5; ++i) print_separator(run);
        EXPECT_EQ(console.reads, 1);
        EXPECT_EQ(run.narrow_columns, 30);
        EXPECT_EQ(run.options.page_lines, chosen ? 4 : 9);
        print_separator(run);
        const std::string bytes = out.bytes();
        EXPECT_EQ(bytes.substr(bytes.size() - 38), "\x1b[33m" + std::string(29, '=') + "\x1b[m\n");
    }
}
