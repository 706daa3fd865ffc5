// What kvmerge refuses before anything is written: a NUL byte, text after an early
// 1Ah, mixed encodings.
#pragma once

#include "merge/merge_run.h"

namespace kalvio {

enum class InputCheck { text, refused, failed };

// Names each of the data and addition files that holds a NUL byte; `failed`, with
// run.failure set, when one can't be read or a signal stops the look.
InputCheck check_inputs_for_nul(MergeRun& run);

// Names each of the data and addition files with text after a 1Ah byte that ends
// it early, the data file first; `failed` as with check_inputs_for_nul.
InputCheck check_inputs_for_early_mark(MergeRun& run);

// Each file keeps to one encoding and the data and addition files share it; false
// (message printed, run.failure set when a file could not be read) when they don't.
bool check_encodings(MergeRun& run);

}  // namespace kalvio
