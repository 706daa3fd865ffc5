// Programme lines: a weekly or dated programme's start time, title and note, and its
// broadcast status against the moment of the run.
#include "viewer/programs.h"

#include <string>

#include "viewer/day_loop.h"
#include "schedule/local_time_posix.h"
#include "schedule/lines.h"
#include "viewer/viewer_run.h"

namespace kalvio {

namespace {

// Columns of the pieces that are padded; the status word or its blanks take 10.
constexpr std::size_t programme_title_width = 49;
constexpr std::size_t note_width = 12;
constexpr std::size_t status_width = 10;

// The moment hour:minute:second, days_after calendar days after the date of `day`,
// each from a fresh copy of the day's broken-down time. Hours past 23 carry into the
// next day; on the days the clock changes the wall-clock time stays as written.
std::time_t on_listed_day(ViewerRun& run, std::tm tm, int hour, int minute, int second, int days_after) {
    tm.tm_mday += days_after;
    tm.tm_hour = hour;
    tm.tm_min = minute;
    tm.tm_sec = second;
    return wall_clock_moment(tm, &run.cursor.steady_offset).value_or(static_cast<std::time_t>(-1));
}

void pad_to(const ViewerRun& run, std::string& line, std::size_t used, std::size_t width) {
    if (used < width) append_padding(run, line, width - used);
}

}  // namespace

int show_program_entry(ViewerRun& run, int day_number) {
    ProgrammeFields f;
    if (split_programme(run.scan.line_pos, f) != DropReason::none) return 0;
    const std::uint8_t hl = run.scan.entry_highlight;
    const ColorTable& colors = run.colors;

    // Kept from one programme to the next: a day may have many.
    std::string& line = run.program_buf;
    line = colors.program_time[hl];
    bool time_unknown = false;
    if (kalvio::time_unknown(f)) {
        line += "??:??";
        time_unknown = true;
    } else {
        append_start_time(line, f.start_hour, f.start_minute);
    }
    line += "～";
    entry_color(run);
    line += run.scratch_buf;
    line += ' ';
    line += f.title;
    pad_to(run, line, f.title.size(), programme_title_width);
    line += colors.program_note[hl];
    line += f.note;
    if (end_unknown(f)) {
        time_unknown = true;
    } else {
        pad_to(run, line, std::char_traits<char>::length(f.note), note_width);
    }

    if (!time_unknown) {
        // Yesterday's programmes have all ended, whatever their times say.
        std::time_t program_start = 0, program_end = 0;
        if (day_number != 0) {
            const std::tm& day = run.cursor.tm;  // as the listing of the day left it
            program_start = on_listed_day(run, day, f.start_hour, f.start_minute, 0, 0);
            // The written times decide the end's day, never the moments: a start in a
            // skipped hour reads later than an end after it, and stays on its own day.
            const bool ends_next_day = f.end_hour * 60 + f.end_minute < f.start_hour * 60 + f.start_minute;
            program_end = on_listed_day(run, day, f.end_hour, f.end_minute, 59, ends_next_day ? 1 : 0);
        }
        const std::time_t now = run.cursor.now;
        const int quad = hl + 2 * run.options.non_pc98_colors;
        if (program_end < now) {
            if (run.options.hide_past_programs) return 0;
            line += colors.ended[hl];
            line += run.status_words[ended_slot];
        } else if (program_start <= now) {
            line += colors.on_air[quad];
            line += run.status_words[on_air_slot];
        } else if (program_start - now <= run.options.soon_seconds) {
            line += colors.soon[quad];
            line += run.status_words[soon_slot];
        } else {
            append_padding(run, line, status_width);
        }
    }
    line += colors.reset;

    print_label_heading(run);
    std::swap(run.line_buf, line);
    print_line(run);
    return 1;
}

}  // namespace kalvio
