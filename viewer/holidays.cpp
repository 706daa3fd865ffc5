#include "viewer/holidays.h"

#include "viewer/day_loop.h"
#include "viewer/viewer_run.h"

namespace kalvio {

void find_holiday(ViewerRun& run) {
    run.cursor.day_kind = 0;
    refresh_day_fields(run);
}

}  // namespace kalvio
