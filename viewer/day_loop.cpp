// The day loop and the day listing: which days are shown, and the scan of the data
// file that picks out the day's entries.
#include "viewer/day_loop.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

#include "common/input_posix.h"
#include "viewer/columns.h"
#include "viewer/day_heading.h"
#include "schedule/day_rules.h"
#include "viewer/holidays.h"
#include "schedule/local_time_posix.h"
#include "viewer/options.h"
#include "viewer/programs.h"
#include "viewer/shared_reads.h"
#include "schedule/labels.h"
#include "schedule/lines.h"
#include "viewer/texts.h"
#include "viewer/viewer_run.h"

namespace kalvio {

namespace {

// Takes the scan state of an entry line about to be shown; false when its group is
// hidden.
bool take_entry(ViewerRun& run, const DataLine& line) {
    LineScan& scan = run.scan;
    if (scan.label_hidden) return false;
    scan.entry_color_class = 0;
    scan.entry_highlight = line.highlight ? 1 : 0;
    scan.line_pos = line.body;
    return true;
}

// A dated entry of the day: a dated programme on days with programmes, unless the
// programme step declines it, and otherwise an ordinary entry.
void show_dated_entry(ViewerRun& run, const DayScan& day, const DataLine& line) {
    if (day.show_programs && std::strchr(line.text, ':')) {
        run.scan.line_pos = line.text;
        if (show_program_entry(run, day.day_number) != 0) return;
    }
    print_entry(run, line.text);
}

// A label line opens its group (schedule/labels.h).
void open_label_group(ViewerRun& run, const DataLine& line) {
    LineScan& scan = run.scan;
    scan.label_name.assign(line.text);
    const LabelGroup group = label_group(line, run.options.hidden_labels);
    scan.label_hidden = group == LabelGroup::hidden;
    scan.label_state = group == LabelGroup::headed ? LabelState::heading_pending : LabelState::no_heading;
}

}  // namespace

void scan_line(ViewerRun& run, const DayScan& day, const DataLine& line) {
    switch (line.kind) {
        case LineKind::label:
        case LineKind::label_end:
            open_label_group(run, line);
            return;
        case LineKind::weekday_programme:
            if (take_entry(run, line)) {
                run.scan.line_pos = line.text;
                show_program_entry(run, day.day_number);
            }
            return;
        case LineKind::weekly_entry:
        case LineKind::monthly_entry:
            if (take_entry(run, line)) print_entry(run, line.text);
            return;
        case LineKind::dated_entry:
            if (take_entry(run, line)) show_dated_entry(run, day, line);
            return;
        case LineKind::blank:
        case LineKind::comment:
        case LineKind::crossed_out:
        case LineKind::dated_programme:  // classify_line never gives it
        case LineKind::malformed:
            return;
    }
}

int day_step_count(const ViewerOptions& o) { return 3 + std::max(0, static_cast<int>(o.extra_days)); }

DayStep day_step(const ViewerOptions& o, int step) {
    using Action = DayStep::Action;
    if (step < 3) {
        const std::uint8_t mode = o.show_modes[step];
        const bool all_hidden = o.show_modes[0] == 0 && o.show_modes[1] == 0 && o.show_modes[2] == 0;
        DayStep s{Action::none, step - 1, step, (mode & show_entries_bit) != 0,
                  (mode & show_programs_bit) != 0};
        if (mode != 0 || (step == 1 && all_hidden)) {
            s.action = Action::list;  // with all three hidden, today's heading stands alone
        } else if (!(step == 2 && o.extra_days >= 1)) {
            s.action = Action::calendar;  // a hidden tomorrow is listed among the extra days
        }
        return s;
    }
    const int j = step - 3;
    return {j != 0 || o.show_modes[2] == 0 ? Action::list : Action::none, j + 1, j + 2, true, false};
}

void refresh_day_fields(ViewerRun& run) {
    DayCursor& c = run.cursor;
    localtime_r(&c.time, &c.tm);
    c.month = static_cast<std::int16_t>(c.tm.tm_mon + 1);
    c.mday = static_cast<std::int16_t>(c.tm.tm_mday);
    c.wday = static_cast<std::int16_t>(c.tm.tm_wday);
}

void print_label_heading(ViewerRun& run) {
    LineScan& scan = run.scan;
    if (run.options.no_labels || scan.label_state != LabelState::heading_pending || scan.label_hidden) {
        return;
    }
    start_pager_group(run);
    scan.label_state = LabelState::heading_printed;
    run.line_buf = run.colors.label;
    run.line_buf += scan.label_name;
    run.line_buf += run.colors.reset;
    print_line(run);
}

void print_entry(ViewerRun& run, const char* entry) {
    const EntryText entry_parts = entry_text(entry);
    run.scan.entry_color_class = entry_parts.color_class;
    const char* text = entry_parts.shown;
    print_label_heading(run);
    entry_color(run);
    const std::size_t length = std::strlen(text);
    std::string& line = run.line_buf;
    line = run.scratch_buf;
    line += entry_indent;
    line.append(text, length);
    if (length < entry_text_width) append_padding(run, line, entry_text_width - length);
    line += run.colors.reset;
    print_line(run);
}

namespace {

void list_day_from(ViewerRun& run, int day_number, bool show_entries, bool show_programs,
                   SharedReads* shared, int step) {
    find_holiday(run);
    print_heading(run, day_number);

    const DayCursor& c = run.cursor;
    const DayScan day = make_day_scan(day_number, show_entries, show_programs, c.month, c.mday, c.wday);
    run.scan.label_state = LabelState::no_heading;
    run.scan.label_hidden = false;
    if (run.data_lines) read_listed_day(run, day, shared, step);
    start_pager_group(run);
    print_separator(run);
}

}  // namespace

void list_day(ViewerRun& run, int day_number, bool show_entries, bool show_programs) {
    list_day_from(run, day_number, show_entries, show_programs, nullptr, 0);
}

void run_day_loop(ViewerRun& run) {
    DayCursor& c = run.cursor;
    const ViewerOptions& o = run.options;

    // The day before yesterday is only passed to the calendar, which needs it to find
    // a substitute holiday on yesterday.
    if (const auto time = day_from_today(c.now, -2)) {
        c.time = *time;
        find_holiday(run);
    }

    SharedReads shared(sizes_for(run));
    SharedReads* days_together = run.shared_reads.any() ? &shared : nullptr;
    const int steps = day_step_count(o);
    for (int s = 0; s < steps; ++s) {
        const DayStep step = day_step(o, s);
        const auto time = day_from_today(c.now, step.offset);
        if (!time) continue;  // a date the zone skipped: neither listed nor on the calendar
        c.time = *time;
        if (step.action == DayStep::Action::list) {
            list_day_from(run, step.day_number, step.show_entries, step.show_programs, days_together, s);
        } else if (step.action == DayStep::Action::calendar) {
            find_holiday(run);
        }
        if (run.data_lines) run.data_lines->rewind();
    }
}

}  // namespace kalvio
