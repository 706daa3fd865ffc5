// The day loop and the listing of one day: heading, entries under their label
// headings, separator.
#pragma once

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <optional>
#include <string>

namespace kalvio {

struct ViewerRun;

// The room listed days have to share reads of the data file: the store of the lines
// kept for the next days (DayBatch) and the index of where the lines of the days after
// them lie (LineIndex). Both touch their memory only as they fill. None of either
// makes every listed day read the whole data file.
struct SharedReadSizes {
    std::size_t store_bytes = 448 * 1024;
    std::size_t index_bytes = 768 * 1024;

    static constexpr SharedReadSizes none() { return {0, 0}; }
    bool any() const { return store_bytes != 0 || index_bytes != 0; }
};

// Lists yesterday, today, tomorrow and the extra days, rewinding the data file after
// every day. May throw StopListing.
void run_day_loop(ViewerRun& run);

// Lists the day at DayCursor.time from the data file's first line: the heading, the
// holiday line, the matching entries (show_entries) and programmes (show_programs),
// the separator. day_number is 0 yesterday, 1 today, k the day k - 1 days after today.
// Leaves the data file at its end.
void list_day(ViewerRun& run, int day_number, bool show_entries, bool show_programs);

// Brings DayCursor.tm, month, mday and wday up to date from DayCursor.time.
void refresh_day_fields(ViewerRun& run);

// Prints one dated or star entry whose text (colour class included) starts at `text`,
// after the pending label heading.
void print_entry(ViewerRun& run, const char* text);

// Prints the current group's heading when one is pending and may be shown. Called right
// before the first line of a group is printed on a day.
void print_label_heading(ViewerRun& run);

}  // namespace kalvio
