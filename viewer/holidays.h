// The holiday and named-day calendar.
#pragma once

namespace kalvio {

struct ViewerRun;

// Refreshes the day fields of run.cursor, then sets DayCursor.day_kind and, for a
// named day or holiday, its name in scratch_buf. Call once per day, in date order.
void find_holiday(ViewerRun& run);

}  // namespace kalvio
