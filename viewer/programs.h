// Programme lines: start time, title, note and the broadcast status.
#pragma once

namespace kalvio {

struct ViewerRun;

// Prints the programme whose time range starts at run.scan.line_pos, on the day of
// run.cursor (its time and tm, as refresh_day_fields leaves them); 1 when a line was
// printed, 0 when the text is no time range with title or the programme has ended
// while past programmes are hidden.
int show_program_entry(ViewerRun& run, int day_number);

}  // namespace kalvio
