// The day loop and the listing of one day.
#pragma once

#include <cstdint>

namespace kalvio {

struct ViewerRun;

// Lists yesterday, today, tomorrow and the extra days, rewinding the data file after
// every day. May throw StopListing.
void run_day_loop(ViewerRun& run);

// Brings DayCursor.tm, month, mday and wday up to date from DayCursor.time.
void refresh_day_fields(ViewerRun& run);

}  // namespace kalvio
