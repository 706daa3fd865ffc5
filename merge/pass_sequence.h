// The order of kvmerge's passes, from the inputs to the finished text.
#pragma once

#include "merge/merge_run.h"

namespace kalvio {

// Makes the temporary files and runs every pass, ending with the finished text
// in staging_file and no file open.
int build_staging(MergeRun& run);

}  // namespace kalvio
