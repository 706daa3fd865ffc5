// The shared reads of a long listing: one read of the data file serves the listed
// days after it too, through the lines it keeps and the index it makes.
#include "viewer/shared_reads.h"

#include <cstdint>
#include <ctime>
#include <optional>
#include <string_view>

#include "common/input_posix.h"
#include "schedule/day_rules.h"
#include "schedule/lines.h"
#include "schedule/local_time_posix.h"
#include "viewer/day_loop.h"
#include "viewer/viewer_run.h"

namespace kalvio {

SharedReadSizes sizes_for(const ViewerRun& run) {
    const SharedReadSizes& sizes = run.shared_reads;
    const std::int64_t bytes = run.data_lines ? file_stamp(run.data_lines->file()).size : 0;
    if (bytes <= 0) return sizes;  // not known: a memory stream, or empty
    const std::uint64_t whole = 2 * static_cast<std::uint64_t>(bytes) + 4096;
    if (whole > sizes.store_bytes) return sizes;
    return {static_cast<std::size_t>(whole), 0};
}

namespace {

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

}  // namespace

void read_listed_day(ViewerRun& run, const DayScan& day, SharedReads* shared, int step) {
    if (!shared) {
        read_alone(run, day, nullptr, 0);
    } else if (const DayBits bit = shared->batch.bit_of(step)) {
        list_later_day(run, day, *shared, bit, step);
    } else {
        read_day(run, day, *shared, step);
    }
}

}  // namespace kalvio
