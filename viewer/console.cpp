#include "viewer/console.h"

#include <cerrno>
#include <string>

#include "viewer/columns.h"
#include "viewer/texts.h"
#include "viewer/viewer_run.h"

namespace kalvio {

namespace {

// Colour digit of each class 1-3; every other non-zero class takes black.
constexpr char class_color_digits[4] = {'0', '6', '3', '7'};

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

bool colors_wanted(const char* no_color, const char* clicolor_force, bool output_is_terminal) {
    if (no_color && *no_color) return false;
    if (clicolor_force && *clicolor_force && std::string_view(clicolor_force) != "0") return true;
    return output_is_terminal;
}

std::int16_t page_lines_for_rows(int rows) {
    // The prompt takes the last row; a size that can't be a real terminal's is none.
    if (rows < 3 || rows > 32767) return 22;
    return static_cast<std::int16_t>(rows - 2);
}

void start_pager(ViewerRun& run) {
    run.pager.lines_printed = 0;
    run.pager.label_lines_left = run.options.page_lines;
}

void print_line(ViewerRun& run) {
    run.line_buf += '\n';
    errno = 0;
    std::fwrite(run.line_buf.data(), 1, run.line_buf.size(), run.out);
    if (std::ferror(run.out)) throw ListingNotWritten{errno != 0 ? errno : EIO};
    run.line_buf.pop_back();
    // Written to a file or a pipe, the listing runs to its end whatever -m says.
    if (!run.options.paging || !run.output_is_terminal || run.pager.input_ended) return;
    Pager& pager = run.pager;
    pager.lines_printed = static_cast<std::int16_t>(pager.lines_printed + 1);
    if (pager.lines_printed <= run.options.page_lines) return;
    more_prompt(run);
    if (run.options.page_per_label) {
        pager.lines_printed = static_cast<std::int16_t>(run.options.page_lines - pager.label_lines_left);
        pager.label_lines_left = run.options.page_lines;
    }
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
    run.line_buf.append(line_width, '=');
    run.line_buf += run.colors.reset;
    print_line(run);
}

void start_pager_group(ViewerRun& run) {
    if (run.options.page_per_label) {
        run.pager.label_lines_left = static_cast<std::int16_t>(run.pager.lines_printed - 1);
    }
}

}  // namespace kalvio
