// The reads of the data file that the listed days of a long listing share.
#pragma once

#include <cstddef>

#include "common/input_posix.h"
#include "viewer/day_batch.h"
#include "viewer/line_index.h"

namespace kalvio {

struct ViewerRun;
struct DayScan;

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
SharedReadSizes sizes_for(const ViewerRun& run);

// The lines of the listed day `day` at day-loop step `step`, read as `shared` allows:
// nullptr has it read the whole file alone.
void read_listed_day(ViewerRun& run, const DayScan& day, SharedReads* shared, int step);

}  // namespace kalvio
