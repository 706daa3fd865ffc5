// The encoding of the files a run merges. Every byte is kept as it is; the files
// only have to agree, so that the weekday order of the sort key is found in them.
#pragma once

#include "merge/merge_run.h"

namespace kalvio {

enum class EncodingCheck {
    agreed,            // run.utf8 and the marks of both inputs are settled
    data_is_utf8,      // the data file is UTF-8, the addition file holds CP932 text
    addition_is_utf8,  // the other way round
    failed,            // a file could not be read (run.failure is set)
};

// Examines the data file and the addition file in their slots, both just opened.
// A mark at the start of a file is read past; the output gets one when the data
// file has it.
EncodingCheck settle_encoding(MergeRun& run);

}  // namespace kalvio
