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
#include "viewer/day_loop.h"
#include "schedule/local_time_posix.h"

namespace kalvio {

// The two bits of a day's mode in ViewerOptions.show_modes, as a -t digit gives them.
inline constexpr std::uint8_t show_entries_bit = 1, show_programs_bit = 2;

struct ViewerOptions {
    std::string data_path;                    // the schedule data file
    bool data_path_named = false;             // by an argument, not the default
    std::uint8_t show_modes[3] = {1, 3, 3};   // yesterday, today, tomorrow: bit 0 entries, bit 1 programmes
    std::int16_t extra_days = 0;              // -a
    bool paging = true;                       // -m alone or -m0 clears
    std::int16_t page_lines = 22;             // -m<n> sets n - 1
    bool page_lines_chosen = false;           // by -m<n>, not by the terminal's rows
    bool page_per_label = true;               // -ml clears
    bool no_color = false;                    // -c
    bool non_pc98_colors = false;             // -u
    bool hide_past_programs = true;           // -o clears
    std::int16_t soon_seconds = 300;          // -b<m> sets m * 60
    bool no_labels = false;                   // -l
    std::string hidden_labels;                // -n
    bool no_env = false;                      // -e
    bool table_calendar = false;              // KVCALENDAR=table: the fixed table, not the law
    bool utf8_locale = false;                 // environment values and -n are UTF-8 text
};

// What the calendar makes of a day; the numbers are the codes the documents give.
enum DayKind : std::uint8_t { ordinary_day = 0, named_day = 1, holiday = 2 };

struct DayCursor {
    std::time_t now = 0;   // the moment of the run; fixed after the options
    std::time_t time = 0;  // the day being listed or stepped over
    std::tm tm{};          // localtime of `time`
    std::int16_t month = 0, mday = 0, wday = 0;
    DayKind day_kind = ordinary_day;
    SteadyOffset steady_offset;  // what the programmes' times have shown of the zone
};

// Where the current label group stands with its heading on the day being listed.
enum class LabelState : std::uint8_t {
    no_heading,       // no group yet, a group without heading, or a hidden group
    heading_pending,  // printed before the group's first entry shown today
    heading_printed,
};

// Scan state of the current data line and label group, shared by the day listing
// and the programme lines.
struct LineScan {
    LabelState label_state = LabelState::no_heading;
    bool label_hidden = false;
    std::string label_name;
    std::uint8_t entry_highlight = 0;
    std::uint8_t entry_color_class = 0;
    const char* line_pos = nullptr;  // into the current line, a C string
};

struct Pager {
    std::int16_t lines_printed = 0;  // rows, on a terminal narrower than the listing
    std::int16_t label_lines_left = 22;
    bool input_ended = false;  // no key can come any more: the pager is off from then on
    bool page_begun = false;   // a line has been printed since the last prompt
};

// The three programme status words, in slot order on air, ended, soon.
enum StatusSlot : std::uint8_t { on_air_slot = 0, ended_slot = 1, soon_slot = 2 };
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
    std::string scratch_buf;  // a holiday name or an entry colour
    std::string line_buf;     // the listing line being composed
    std::string program_buf;  // a programme's line, composed before its label's heading

    std::FILE* data_file = nullptr;
    LineReader* data_lines = nullptr;  // reads data_file; rewound after every day
    // Listed days share reads of data_file where they can; with no room, every day
    // reads the whole file, which the tests compare against.
    SharedReadSizes shared_reads;

    std::FILE* out;
    std::FILE* err = out;            // failure messages
    bool output_is_terminal = true;  // out shows on a terminal: the pager may pause
    // The width of the terminal out shows on when it is narrower than the listing's
    // 80 columns, and so lines are laid out for it; 0: the listing's own layout.
    int narrow_columns = 0;
    Console& console;
};

}  // namespace kalvio
