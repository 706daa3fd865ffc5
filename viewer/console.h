// Console output of the listing: the colour table, entry colours, print_line with
// its pager, the more prompt and the separator.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace kalvio {

struct ViewerRun;

struct WindowSize {
    int rows = 0, columns = 0;
};

// The terminal the pager talks to: the prompt goes out unbuffered, one key comes in.
struct Console {
    // A key that sent a sequence beginning with ESC (a cursor or function key).
    static constexpr int other_key = 0x100;
    // No key can come any more (the input is at its end).
    static constexpr int no_key = -1;

    virtual ~Console() = default;
    virtual void write(std::string_view bytes) = 0;
    virtual int read_key() = 0;  // 0-255, other_key or no_key
    // The size of the terminal the listing shows on, as it is now; 0: unknown.
    virtual WindowSize window_size() { return {}; }
};

// Colour sequences by role. Pairs are indexed by entry_highlight; the two quads by
// entry_highlight + 2 * non_pc98_colors.
struct ColorTable {
    std::string_view reset, frame, holiday, saturday, prompt, label;
    std::string_view program_time[2], text[2], program_note[2];
    std::string_view on_air[4], soon[4];
    std::string_view ended[2];
};

inline constexpr ColorTable default_colors = {
    .reset = "\x1b[m",
    .frame = "\x1b[33m",
    .holiday = "\x1b[31m",
    .saturday = "\x1b[36m",
    .prompt = "\x1b[35;7m",
    .label = "\x1b[36m",
    .program_time = {"\x1b[32m", "\x1b[32;7m"},
    .text = {"\x1b[39m", "\x1b[39;7m"},
    .program_note = {"\x1b[39m", "\x1b[39;7m"},
    .on_air = {"\x1b[33;5m", "\x1b[43;5m", "\x1b[33m", "\x1b[33;7m"},
    .soon = {"\x1b[36;5m", "\x1b[46;5m", "\x1b[36m", "\x1b[36;7m"},
    .ended = {"\x1b[35m", "\x1b[35;7m"},
};

// What -c leaves: every sequence empty.
inline constexpr ColorTable no_colors = {};

// Thrown by more_prompt when the user ends the listing; caught only by the driver.
struct StopListing {};

// Thrown by print_line and more_prompt when the listing can't be written: a listing
// cut short is no listing. `reason` is the errno of the failed write.
struct ListingNotWritten {
    int reason;
};

// Whether the listing is coloured, -c aside: NO_COLOR set and not empty says no,
// then CLICOLOR_FORCE set, not empty and not "0" says yes, then TERM=dumb says no
// (such a terminal shows escape sequences as text), else colours go to a terminal
// only. Each variable may be nullptr (not set).
bool colors_wanted(const char* no_color, const char* clicolor_force, const char* term, bool output_is_terminal);

// The default page_lines for a terminal of `rows` rows (0: size unknown): a page
// of one line less than the rows, the prompt on the last; 22 for a size unknown,
// below 3 rows or above 32767.
std::int16_t page_lines_for_rows(int rows);

// The width of a terminal `columns` wide for the layout: below the listing's 80
// columns the width itself, else (or unknown) 0, the listing's own layout.
int narrow_width(int columns);

// Display columns of a listing line in CP932: a byte is one column (a double-byte
// character two, half-width katakana one), an escape sequence none.
std::size_t display_columns(std::string_view line);

// Rows that `line` takes on a terminal `columns` wide that wraps at its edge, as
// terminals do: a double-byte character that would straddle the edge starts the next
// row. At least one.
int rows_taken(std::string_view line, int columns);

// Appends `count` of `fill` to `line` as padding; on a narrow terminal no padding
// goes past its last column but one, so a line never wraps for its padding.
void append_padding(const ViewerRun& run, std::string& line, std::size_t count, char fill = ' ');

// Takes the terminal's size as it is now: the width for the layout, and the page
// length unless -m<n> chose one.
void follow_window(ViewerRun& run, WindowSize size);

// Leaves the colour sequence of the current entry in scratch_buf.
void entry_color(ViewerRun& run);

// The pager's start state, once the options are settled: nothing counted yet and
// the group mark at a full page.
void start_pager(ViewerRun& run);

// Writes line_buf and a line end to run.out and runs the pager; may throw StopListing.
void print_line(ViewerRun& run);

// Shows the prompt on the console, waits for a key, blanks the prompt; on q, Q or ESC
// writes the abort message to run.out and throws StopListing.
void more_prompt(ViewerRun& run);

// The separator line, line_width columns of "=", through print_line.
void print_separator(ViewerRun& run);

// A label group starts for the pager (before a label heading, before the separator).
void start_pager_group(ViewerRun& run);

}  // namespace kalvio
