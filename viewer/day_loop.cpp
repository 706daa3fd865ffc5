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

#include "viewer/columns.h"
#include "viewer/day_batch.h"
#include "viewer/day_heading.h"
#include "viewer/day_scan.h"
#include "viewer/holidays.h"
#include "viewer/local_time_posix.h"
#include "viewer/options.h"
#include "viewer/programs.h"
#include "viewer/reader.h"
#include "viewer/texts.h"
#include "viewer/viewer_run.h"

// The bytes of the store of a long listing. The fuzz build makes it small, so that
// short inputs fill it again and again.
#ifndef KALVIO_DAY_STORE_BYTES
#define KALVIO_DAY_STORE_BYTES (192 * 1024)
#endif

namespace kalvio {

namespace {

constexpr std::size_t day_store_bytes = KALVIO_DAY_STORE_BYTES;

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

// A label line: a key below 20h (or none) gives a group without heading that -n can't
// hide. A double-byte key is one character, and -n names characters.
void open_label_group(ViewerRun& run, const DataLine& line) {
    LineScan& scan = run.scan;
    scan.label_name.assign(line.text);
    scan.label_hidden = false;
    if (line.kind == LineKind::label_end) {
        scan.label_state = LabelState::no_heading;
    } else if (hides_label(run.options.hidden_labels, line.key())) {
        scan.label_state = LabelState::no_heading;
        scan.label_hidden = true;
    } else {
        scan.label_state = LabelState::heading_pending;
    }
}

// Shows a line that applies on the day (its rule takes the day), or takes its label
// group.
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
        default:
            return;
    }
}

// What the day loop does at one of its steps: it moves to the day `offset` calendar
// days from today, then lists it, only tells the calendar of it, or does no more.
struct DayStep {
    enum class Action { none, calendar, list } action;
    int offset;
    int day_number;
    bool show_entries, show_programs;
};

int day_step_count(const ViewerOptions& o) { return 3 + std::max(0, static_cast<int>(o.extra_days)); }

// Yesterday, today and tomorrow, then the extra days, which start again at tomorrow.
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

}  // namespace

void refresh_day_fields(ViewerRun& run) {
    DayCursor& c = run.cursor;
    localtime_r(&c.time, &c.tm);
    c.month = static_cast<std::int16_t>(c.tm.tm_mon + 1);
    c.mday = static_cast<std::int16_t>(c.tm.tm_mday);
    c.wday = static_cast<std::int16_t>(c.tm.tm_wday);
}

std::optional<std::time_t> day_from_today(std::time_t now, int days) {
    if (days == 0) return now;  // today keeps the very moment, even in a repeated hour
    std::tm tm{};
    if (!localtime_r(&now, &tm)) return std::nullopt;
    tm.tm_mday += days;
    return moment_on_date(tm);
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
    if (length < entry_text_width) line.append(entry_text_width - length, ' ');
    line += run.colors.reset;
    print_line(run);
}

namespace {

// Plans the read of `day` at day-loop step `step` to serve the listed days after it.
void plan_batch(const ViewerRun& run, DayBatch& batch, const DayScan& day, int step) {
    batch.begin_plan(day, step);
    const int last = day_step_count(run.options);
    for (int s = step + 1; s < last && batch.wants_day(); ++s) {
        const DayStep next = day_step(run.options, s);
        if (next.action != DayStep::Action::list) continue;
        std::tm tm{};
        const auto time = day_from_today(run.cursor.now, next.offset);
        if (!time) continue;  // a date the zone skipped is not listed
        localtime_r(&*time, &tm);
        batch.add_day(make_day_scan(next.day_number, next.show_entries, next.show_programs, tm.tm_mon + 1,
                                    tm.tm_mday, tm.tm_wday),
                      s);
    }
    batch.end_plan();
}

// Every line of the data file through scan_line for `day`, keeping in `batch` what the
// later days it serves need.
void read_day(ViewerRun& run, const DayScan& day, DayBatch* batch) {
    if (!run.data_lines) return;
    DayRules own_rules;
    if (!batch) {
        own_rules.clear();
        own_rules.add(day, 1);
    }
    const DayRules& rules = batch ? batch->rules() : own_rules;
    LineReader& lines = *run.data_lines;
    std::string_view line;
    LineReader::Status status;
    bool keeping = batch && batch->serves_later_days();
    while ((status = lines.next(line)) == LineReader::Status::line) {
        // Of most lines only the rule is asked; the few that the day shows are
        // classified again, so that the loop never keeps their other fields.
        const DayBits days = rules.days(classify_line(line.data()));
        if (days & 1) scan_line(run, day, classify_line(line.data()));
        if (keeping && days > 1) keeping = batch->keep(line, days);
    }
    // A read error ends the day's scan as the end of the file does; the later days
    // read the file for themselves.
    if (batch) {
        if (status == LineReader::Status::error) batch->abandon();
        batch->settle();
    }
}

void list_day_from(ViewerRun& run, int day_number, bool show_entries, bool show_programs,
                   DayBatch* batch, int step) {
    find_holiday(run);
    print_heading(run, day_number);

    const DayCursor& c = run.cursor;
    const DayScan day = make_day_scan(day_number, show_entries, show_programs, c.month, c.mday, c.wday);
    run.scan.label_state = LabelState::no_heading;
    run.scan.label_hidden = false;
    if (const DayBits bit = batch ? batch->bit_of(step) : 0) {
        batch->replay(bit, [&run, &day](const char* line) { scan_line(run, day, classify_line(line)); });
    } else {
        if (batch) plan_batch(run, *batch, day, step);
        read_day(run, day, batch);
    }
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

    DayBatch batch(day_store_bytes);
    DayBatch* days_together = run.batch_days ? &batch : nullptr;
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
