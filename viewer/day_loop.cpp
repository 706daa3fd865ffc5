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
#include "viewer/day_batch.h"
#include "viewer/day_heading.h"
#include "schedule/day_rules.h"
#include "viewer/holidays.h"
#include "viewer/line_index.h"
#include "schedule/local_time_posix.h"
#include "viewer/options.h"
#include "viewer/programs.h"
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
        case LineKind::blank:
        case LineKind::comment:
        case LineKind::crossed_out:
        case LineKind::dated_programme:  // classify_line never gives it
        case LineKind::malformed:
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

// What the listed days of a long listing share: the lines kept for the next few and
// where the lines of the days after them lie.
struct SharedReads {
    explicit SharedReads(const SharedReadSizes& sizes) : batch(sizes.store_bytes), index(sizes.index_bytes) {}

    DayBatch batch;
    LineIndex index;
    FileStamp stamp;  // the data file's when the last whole read began
};

// The room to share reads in for the data file as it is now. A file whose every line
// a store of twice its bytes (and 4 KiB) can keep gets a store of that size and no
// index: the index would only tell where lines lie that the store holds, and a run of
// days that outlasts one read reads so small a file again at little cost. Kept lines of
// three bytes or more need no more than that; shorter ones can fill it, which cuts a
// run of days short like any full store.
SharedReadSizes sizes_for(const ViewerRun& run) {
    const SharedReadSizes& sizes = run.shared_reads;
    const std::int64_t bytes = run.data_lines ? file_stamp(run.data_lines->file()).size : 0;
    if (bytes <= 0) return sizes;  // not known: a memory stream, or empty
    const std::uint64_t whole = 2 * static_cast<std::uint64_t>(bytes) + 4096;
    if (whole > sizes.store_bytes) return sizes;
    return {static_cast<std::size_t>(whole), 0};
}

// Whether the data file is as the last whole read found it, so that the offsets that
// the reads since noted and kept still tell where its lines begin.
bool unchanged(const ViewerRun& run, const SharedReads& shared) {
    return file_stamp(run.data_lines->file()) == shared.stamp;
}

// The listed day at day-loop step `s`; nullopt when the step lists none.
std::optional<DayScan> listed_day(const ViewerRun& run, int s) {
    const DayStep step = day_step(run.options, s);
    if (step.action != DayStep::Action::list) return std::nullopt;
    const auto time = day_from_today(run.cursor.now, step.offset);
    if (!time) return std::nullopt;  // a date the zone skipped is not listed
    std::tm tm{};
    localtime_r(&*time, &tm);
    return make_day_scan(step.day_number, step.show_entries, step.show_programs, tm.tm_mon + 1, tm.tm_mday,
                         tm.tm_wday);
}

// Plans the read of `day` at day-loop step `step` to serve the listed days after it;
// a read of the index's lines serves none that the index doesn't cover.
void plan_batch(const ViewerRun& run, DayBatch& batch, const DayScan& day, int step, const LineIndex* index) {
    batch.begin_plan(day, step);
    const int last = day_step_count(run.options);
    for (int s = step + 1; s < last && batch.wants_day(); ++s) {
        if (index && !index->covers(s)) break;
        if (const auto next = listed_day(run, s)) batch.add_day(*next, s);
    }
    batch.end_plan();
}

// Plans the index that a whole read at day-loop step `step` makes for the listed days
// after it.
void plan_index(const ViewerRun& run, LineIndex& index, int step) {
    index.begin();
    const int last = day_step_count(run.options);
    for (int s = step + 1; s < last && index.wants_day(); ++s) {
        if (const auto next = listed_day(run, s)) index.add_day(*next, s);
    }
}

// One read of the data file for a day: the lines it takes, what it keeps and notes.
struct LinesRead {
    const DayRules& rules;         // the day read (bit 0) and the later days it serves
    DayBatch* batch;               // keeps the later days' lines; nullptr when none
    const LineIndex* from_index;   // takes the lines noted here; nullptr: every line
    LineIndex* noting;             // notes where the lines of the days after lie
    std::uint64_t from;            // takes the lines at or after this offset
};

// Every line that `read` takes through scan_line when it concerns `day`, and into the
// batch when it concerns a later day. False when the file failed, or when a noted line
// could not be read back, the file having changed.
bool read_lines(ViewerRun& run, const DayScan& day, const LinesRead& read) {
    LineReader& lines = *run.data_lines;
    std::string_view line;
    // Of most lines only the rule is asked; the few that the day shows are classified
    // again, so that the loop never keeps their other fields.
    auto take = [&](int rule) {
        const DayBits days = read.rules.days_of_rule(rule);
        if (days & 1) scan_line(run, day, classify_line(line.data()));
        if (read.batch && days > 1) read.batch->keep(line, days, lines.line_offset());
    };
    if (read.from_index) {
        return read.from_index->walk(read.rules, read.from, [&](std::uint64_t offset) {
            if (!lines.seek_line(offset) || lines.next(line) != LineReader::Status::line) return false;
            take(classify_line(line.data()).rule);
            return true;
        });
    }
    if (!lines.seek_line(read.from)) return false;
    LineIndex* index = read.noting;
    bool noting = index && index->noting();
    LineReader::Status status;
    while ((status = lines.next(line)) == LineReader::Status::line) {
        const int rule = classify_line(line.data()).rule;
        take(rule);
        if (noting && index->wants(rule)) noting = index->note(rule, lines.line_offset());
    }
    return status != LineReader::Status::error;
}

// Reads the data file for `day`, at day-loop step `step`, serving the later days that
// `shared` plans with it. A read error ends the day's scan as the end of the file
// does; the later days read the file for themselves.
void read_day(ViewerRun& run, const DayScan& day, SharedReads& shared, int step) {
    DayBatch& batch = shared.batch;
    LineIndex& index = shared.index;
    bool read;
    if (index.covers(step) && unchanged(run, shared)) {
        plan_batch(run, batch, day, step, &index);
        read = read_lines(run, day, {batch.rules(), &batch, &index, nullptr, 0});
        if (!read) index.drop();
    } else {
        shared.stamp = file_stamp(run.data_lines->file());
        plan_index(run, index, step);
        plan_batch(run, batch, day, step, nullptr);
        read = read_lines(run, day, {batch.rules(), &batch, nullptr, &index, 0});
        index.finish(read);
    }
    if (!read) batch.abandon();
    batch.settle();
}

// The lines of `day` alone at or after offset `from`: those noted in `index`, or every
// line when it is nullptr.
bool read_alone(ViewerRun& run, const DayScan& day, const LineIndex* index, std::uint64_t from) {
    DayRules rules;
    rules.clear();
    rules.add(day, 1);
    return read_lines(run, day, {rules, nullptr, index, nullptr, from});
}

// A later day of the last read: its kept lines, then those the store had no room for.
void list_later_day(ViewerRun& run, const DayScan& day, SharedReads& shared, DayBits bit, int step) {
    const DayBatch& batch = shared.batch;
    if (!batch.whole() && !unchanged(run, shared)) {
        // Where its other lines begin is known no more: the day reads the file afresh.
        shared.index.drop();
        read_alone(run, day, nullptr, 0);
        return;
    }
    batch.replay(bit, [&run, &day](const char* line) { scan_line(run, day, classify_line(line)); });
    if (batch.whole()) return;
    const LineIndex* index = shared.index.covers(step) ? &shared.index : nullptr;
    if (!read_alone(run, day, index, batch.rest_from())) shared.index.drop();
}

// The lines of the listed day `day` at day-loop step `step`, read as `shared` allows:
// nullptr has it read the whole file alone.
void read_listed_day(ViewerRun& run, const DayScan& day, SharedReads* shared, int step) {
    if (!shared) {
        read_alone(run, day, nullptr, 0);
    } else if (const DayBits bit = shared->batch.bit_of(step)) {
        list_later_day(run, day, *shared, bit, step);
    } else {
        read_day(run, day, *shared, step);
    }
}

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
