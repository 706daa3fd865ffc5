// kvmerge's output: the line end it takes, and the finished text put in its place.
#pragma once

#include "merge/merge_run.h"

namespace kalvio {

// The output ends every line with a lone LF when the data file's first line does,
// else with CR LF (also when it has no line end at all). A file that can't be set
// back to its start is not looked at. False (run.failure set) when a read fails.
bool settle_line_end(MergeRun& run);

// The finished text replaces the output as a whole, or not at all.
int write_output(MergeRun& run);

}  // namespace kalvio
