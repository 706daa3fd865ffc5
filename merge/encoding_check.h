// The encoding of the files a run merges. Every byte is kept as it is; the files
// only have to agree, so that the weekday order of the sort key is found in them.
#pragma once

#include <cstdint>

#include "merge/merge_run.h"

namespace kalvio {

enum class EncodingCheck {
    agreed,            // run.utf8 and the marks of both inputs are settled
    data_is_utf8,      // the data file is UTF-8, the addition file holds CP932 text
    addition_is_utf8,  // the other way round
    mixed,             // one file holds lines of both kinds (where: EncodingMix)
    failed,            // a file could not be read (run.failure is set)
};

// Where a file mixes the two encodings: its slot, and the number (from 1) of its
// first line whose kind differs from that of its first line beyond ASCII; which
// kind most of its lines beyond ASCII are (the first line's kind when both are as
// many), and how many lines are of the other kind.
struct EncodingMix {
    Slot slot = Slot::data;
    std::uint64_t line = 0;
    bool mostly_utf8 = false;
    std::uint64_t other_lines = 0;
};

// Examines the data file and the addition file in their slots, both just opened,
// each line by the rule the viewer reads it by. A file is UTF-8 when it begins with
// the mark (which counts as UTF-8 text on the first line) or its lines beyond ASCII
// are UTF-8, CP932 when they are CP932. A mark at the start of a file is read past;
// the output gets one when the data file has it.
EncodingCheck settle_encoding(MergeRun& run, EncodingMix& mix);

}  // namespace kalvio
