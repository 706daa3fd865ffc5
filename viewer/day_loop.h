// The day loop and the listing of one day: heading, entries under their label
// headings, separator.
#pragma once

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <optional>
#include <string>

#include "viewer/shared_reads.h"

namespace kalvio {

struct ViewerRun;
struct ViewerOptions;
struct DayScan;
struct DataLine;

// Lists yesterday, today, tomorrow and the extra days, rewinding the data file after
// every day. May throw StopListing.
void run_day_loop(ViewerRun& run);

// Lists the day at DayCursor.time from the data file's first line: the heading, the
// holiday line, the matching entries (show_entries) and programmes (show_programs),
// the separator. day_number is 0 yesterday, 1 today, k the day k - 1 days after today.
// Leaves the data file at its end.
void list_day(ViewerRun& run, int day_number, bool show_entries, bool show_programs);

// What the day loop does at one of its steps: it moves to the day `offset` calendar
// days from today, then lists it, only tells the calendar of it, or does no more.
struct DayStep {
    enum class Action { none, calendar, list } action;
    int offset;
    int day_number;
    bool show_entries, show_programs;
};


// The day loop's number of steps (yesterday, today, tomorrow and the extra days).
int day_step_count(const ViewerOptions& o);

// Yesterday, today and tomorrow, then the extra days, which start again at tomorrow.
DayStep day_step(const ViewerOptions& o, int step);

// Shows a line that applies on the day (its rule takes the day), or takes its label
// group.
void scan_line(ViewerRun& run, const DayScan& day, const DataLine& line);

// Brings DayCursor.tm, month, mday and wday up to date from DayCursor.time.
void refresh_day_fields(ViewerRun& run);

// Prints one dated or star entry whose text (colour class included) starts at `text`,
// after the pending label heading.
void print_entry(ViewerRun& run, const char* text);

// Prints the current group's heading when one is pending and may be shown. Called right
// before the first line of a group is printed on a day.
void print_label_heading(ViewerRun& run);

}  // namespace kalvio
