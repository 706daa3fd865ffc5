// The holiday and named-day calendar: the holidays of the law as in force on the date,
// or (KVCALENDAR=table) the fixed table of dates with its one-day substitute rule.
#pragma once

#include <string_view>

namespace kalvio {

struct ViewerRun;

// Marks the day a holiday (DayCursor.day_kind) and puts its name in scratch_buf.
void set_holiday(ViewerRun& run, std::string_view name);

// Refreshes the day fields of run.cursor, then sets DayCursor.day_kind and, for a
// named day or holiday, its name in scratch_buf (an ordinary day leaves the buffer as
// it was). The fixed table remembers a Sunday holiday in substitute_pending, so call
// it once per day, in date order, starting with the day before the first day shown.
void find_holiday(ViewerRun& run);

}  // namespace kalvio
