// The state of one viewer run: settings, the day being listed, the scan of the
// current line and label group, the pager, and the buffers every Part shares.
// Tests build one afresh with whatever console and streams they need.
#pragma once

#include <cstdint>
#include <cstdio>
#include <ctime>
#include <string>

#include "common/text_lines.h"
#include "viewer/console.h"

namespace kalvio {

struct ViewerOptions {
    std::string data_path;                    // the schedule data file
    std::uint8_t show_modes[3] = {1, 3, 3};   // yesterday, today, tomorrow: bit 0 entries, bit 1 programmes
    std::int16_t extra_days = 0;              // -a
    bool paging = true;                       // -m alone or -m0 clears
    std::int16_t page_lines = 22;             // -m<n> sets n - 1
    bool page_per_label = true;               // -ml clears
    bool no_color = false;                    // -c
    bool non_pc98_colors = false;             // -u
    bool hide_past_programs = true;           // -o clears
    std::int16_t soon_seconds = 300;          // -b<m> sets m * 60
    bool no_labels = false;                   // -l
    std::string hidden_labels;                // -n
    bool no_env = false;                      // -e
    bool law_calendar = false;                // KVCALENDAR=law: holidays of the law in force
    bool utf8_locale = false;                 // environment values and -n are UTF-8 text
};

struct DayCursor {
    std::time_t now = 0;   // the moment of the run; fixed after the options
    std::time_t time = 0;  // the day being listed or stepped over
    std::tm tm{};          // localtime of `time`
    std::int16_t month = 0, mday = 0, wday = 0;
    std::uint8_t day_kind = 0;  // 0 ordinary, 1 named day, 2 holiday
};

// Scan state of the current data line and label group, shared by the day listing
// and the programme lines.
struct LineScan {
    std::uint8_t label_state = 0;  // 0 no heading, 1 heading pending, 2 heading printed today
    bool label_hidden = false;
    std::string label_name;
    std::uint8_t entry_highlight = 0;
    std::uint8_t entry_color_class = 0;
    const char* line_pos = nullptr;  // into the current line, a C string
};

struct Pager {
    std::int16_t lines_printed = 0;
    std::int16_t label_lines_left = 22;
    bool input_ended = false;  // no key can come any more: the pager is off from then on
};

// The three programme status words, in slot order on air, ended, soon.
inline constexpr const char* default_status_words[3] = {" 放送中！ ", " おわり☆ ", "もうすぐ!!"};

struct ViewerRun {
    ViewerRun(std::FILE* out_stream, Console& console_ref) : out(out_stream), console(console_ref) {}

    ViewerOptions options;
    DayCursor cursor;
    LineScan scan;
    Pager pager;
    ColorTable colors = default_colors;
    std::string status_words[3] = {default_status_words[0], default_status_words[1],
                                   default_status_words[2]};
    std::string title_text;           // user name and banner, as the title line shows it
    bool substitute_pending = false;  // the calendar's memory of a Sunday holiday

    std::string token_buf;    // the field last scanned by next_field
    std::string scratch_buf;  // a holiday name, an entry colour or a start time
    std::string line_buf;     // the listing line being composed

    std::FILE* data_file = nullptr;
    LineReader* data_lines = nullptr;  // reads data_file; rewound after every day
    // Listed days share one read of data_file where they can; off, every day reads the
    // whole file, which the tests compare against.
    bool batch_days = true;

    std::FILE* out;
    std::FILE* err = out;            // failure messages
    bool output_is_terminal = true;  // out shows on a terminal: the pager may pause
    Console& console;
};

}  // namespace kalvio
