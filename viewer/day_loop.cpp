#include "viewer/day_loop.h"

#include "viewer/viewer_run.h"

namespace kalvio {

void refresh_day_fields(ViewerRun& run) {
    DayCursor& c = run.cursor;
    localtime_r(&c.time, &c.tm);
    c.month = static_cast<std::int16_t>(c.tm.tm_mon + 1);
    c.mday = static_cast<std::int16_t>(c.tm.tm_mday);
    c.wday = static_cast<std::int16_t>(c.tm.tm_wday);
}

void run_day_loop(ViewerRun&) {}

}  // namespace kalvio
