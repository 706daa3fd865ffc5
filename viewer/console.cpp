#include "viewer/console.h"

#include <algorithm>
#include <cerrno>
#include <limits>
#include <string>

#include "common/sjis.h"
#include "viewer/columns.h"
#include "viewer/texts.h"
#include "viewer/viewer_run.h"

namespace kalvio {

namespace {

// Colour digit of each class 1-3; every other non-zero class takes black. White is
// the terminal's own foreground (9), readable on a light background too.
constexpr char class_color_digits[4] = {'0', '6', '3', '9'};

// Blanks written over the prompt once a key has come, between two carriage returns.
constexpr std::size_t prompt_erase_width = 18;
constexpr std::string_view prompt_erase = "\r                  \r";
static_assert(prompt_erase.size() == prompt_erase_width + 2);

}  // namespace

void entry_color(ViewerRun& run) {
    const std::uint8_t color_class = run.scan.entry_color_class;
    if (!run.options.no_color && color_class != 0) {
        run.scratch_buf = "\x1b[3";
        run.scratch_buf += class_color_digits[color_class < 4 ? color_class : 0];
        run.scratch_buf += ";7m";
    } else {
        run.scratch_buf = run.colors.text[run.scan.entry_highlight];
    }
}

bool colors_wanted(const char* no_color, const char* clicolor_force, const char* term, bool output_is_terminal) {
    if (no_color && *no_color) return false;
    if (clicolor_force && *clicolor_force && std::string_view(clicolor_force) != "0") return true;
    if (term && std::string_view(term) == "dumb") return false;
    return output_is_terminal;
}

int narrow_width(int columns) {
    return columns > 0 && static_cast<std::size_t>(columns) <= line_width ? columns : 0;
}

namespace {

// Calls `each(width)` for every character of `line` that takes columns; escape
// sequences (ESC "[" up to the final byte) take none.
template <typename Each>
void for_each_character(std::string_view line, Each each) {
    for (std::size_t i = 0; i < line.size();) {
        const unsigned char c = static_cast<unsigned char>(line[i]);
        if (c == 0x1b) {
            ++i;
            if (i < line.size() && line[i] == '[') {
                ++i;
                while (i < line.size() && !(line[i] >= 0x40 && line[i] <= 0x7e)) ++i;
                if (i < line.size()) ++i;
            }
            continue;
        }
        const std::size_t size = is_single_byte(c) || i + 1 == line.size() ? 1 : 2;
        each(size);
        i += size;
    }
}

}  // namespace

std::size_t display_columns(std::string_view line) {
    std::size_t columns = 0;
    for_each_character(line, [&](std::size_t width) { columns += width; });
    return columns;
}

int rows_taken(std::string_view line, int columns) {
    if (columns <= 0) return 1;
    const std::size_t edge = static_cast<std::size_t>(columns);
    std::size_t rows = 1, column = 0;
    for_each_character(line, [&](std::size_t width) {
        if (column + width > edge) {
            ++rows;
            column = 0;
        }
        column += width;
    });
    return static_cast<int>(std::min<std::size_t>(rows, std::numeric_limits<std::int16_t>::max()));
}

void append_padding(const ViewerRun& run, std::string& line, std::size_t count, char fill) {
    if (run.narrow_columns > 0) {
        const std::size_t last = static_cast<std::size_t>(run.narrow_columns) - 1;
        const std::size_t used = display_columns(line);
        count = used < last ? std::min(count, last - used) : 0;
    }
    line.append(count, fill);
}

void follow_window(ViewerRun& run, WindowSize size) {
    if (!run.output_is_terminal) return;  // a file or a pipe keeps the listing's layout
    run.narrow_columns = narrow_width(size.columns);
    if (!run.options.page_lines_chosen && size.rows > 0) run.options.page_lines = page_lines_for_rows(size.rows);
}

std::int16_t page_lines_for_rows(int rows) {
    // The prompt takes the last row; a size that can't be a real terminal's is none.
    if (rows < 3 || rows > 32767) return 22;
    return static_cast<std::int16_t>(rows - 2);
}

void start_pager(ViewerRun& run) {
    run.pager.lines_printed = 0;
    run.pager.label_lines_left = run.options.page_lines;
    run.pager.page_begun = false;
}

namespace {

// Written to a file or a pipe, the listing runs to its end whatever -m says.
bool pauses(const ViewerRun& run) {
    return run.options.paging && run.output_is_terminal && !run.pager.input_ended;
}

// The pause at the end of a page; the next page takes the terminal's size as it
// is by then.
void end_page(ViewerRun& run) {
    Pager& pager = run.pager;
    more_prompt(run);
    if (run.options.page_per_label) {
        pager.lines_printed = static_cast<std::int16_t>(run.options.page_lines - pager.label_lines_left);
        pager.label_lines_left = run.options.page_lines;
    }
    pager.page_begun = false;
    if (run.output_is_terminal && !pager.input_ended) {
        const std::int16_t page_lines = run.options.page_lines;
        follow_window(run, run.console.window_size());
        if (run.options.page_lines != page_lines) {
            pager.label_lines_left = run.options.page_lines;
            pager.lines_printed = std::min(pager.lines_printed, run.options.page_lines);
        }
    }
}

}  // namespace

void print_line(ViewerRun& run) {
    Pager& pager = run.pager;
    int rows = 1;
    if (pauses(run) && run.narrow_columns > 0) {
        // On a narrow terminal the pager counts rows. A line that would scroll the
        // page's first line away waits for the next page; the rest of this one is
        // left blank, so that the prompt stands on the last row.
        rows = rows_taken(run.line_buf, run.narrow_columns);
        const int room = run.options.page_lines + 1 - pager.lines_printed;
        if (pager.page_begun && rows > room) {
            if (std::fflush(run.out) != 0) throw ListingNotWritten{errno};
            run.console.write(std::string(static_cast<std::size_t>(std::max(room, 0)), '\n'));
            end_page(run);
            rows = run.narrow_columns > 0 ? rows_taken(run.line_buf, run.narrow_columns) : 1;
        }
    }
    run.line_buf += '\n';
    errno = 0;
    std::fwrite(run.line_buf.data(), 1, run.line_buf.size(), run.out);
    if (std::ferror(run.out)) throw ListingNotWritten{errno != 0 ? errno : EIO};
    run.line_buf.pop_back();
    if (!pauses(run)) return;
    pager.page_begun = true;
    pager.lines_printed = static_cast<std::int16_t>(
        std::min<int>(pager.lines_printed + rows, std::numeric_limits<std::int16_t>::max()));
    if (pager.lines_printed <= run.options.page_lines) return;
    end_page(run);
}

void more_prompt(ViewerRun& run) {
    // Every line before the pause is on screen before the prompt.
    if (std::fflush(run.out) != 0) throw ListingNotWritten{errno};
    std::string prompt(run.colors.prompt);
    prompt += texts::prompt;
    prompt += run.colors.reset;
    run.console.write(prompt);
    const int key = run.console.read_key();
    run.console.write(prompt_erase);
    run.pager.lines_printed = 0;
    if (key == Console::no_key) {
        run.pager.input_ended = true;
        return;
    }
    if (key == 'q' || key == 'Q' || key == 0x1b) {
        run.line_buf = run.colors.frame;
        run.line_buf += texts::abort_message;
        run.line_buf += run.colors.reset;
        run.line_buf += '\n';
        std::fwrite(run.line_buf.data(), 1, run.line_buf.size(), run.out);
        throw StopListing{};
    }
}

void print_separator(ViewerRun& run) {
    run.line_buf = run.colors.frame;
    append_padding(run, run.line_buf, line_width, '=');
    run.line_buf += run.colors.reset;
    print_line(run);
}

void start_pager_group(ViewerRun& run) {
    if (run.options.page_per_label) {
        run.pager.label_lines_left = static_cast<std::int16_t>(run.pager.lines_printed - 1);
    }
}

}  // namespace kalvio
