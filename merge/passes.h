// The passes that build staging_file, and the rebuilding of one label: gathering,
// sorting, duplicates, deletion lines. Each returns false when it stopped on a
// failure, which is then in run.failure.
#pragma once

#include <string>
#include <string_view>

#include "merge/merge_run.h"

namespace kalvio {

// Copies the lines of the file in `from` to Slot::out, leaving out blank and comment
// lines.
bool copy_pass(MergeRun& run, Slot from);

// From its start, copies the lines of the file in `from` before its first label line
// to Slot::out, comments included, blank lines left out.
bool header_pass(MergeRun& run, Slot from);

// Over data_copy (Slot::data), with addition_copy in Slot::addition: writes every
// label of the data file, rebuilding those the addition file names (all of them
// with sort_all).
bool existing_label_pass(MergeRun& run);

// Over addition_copy: writes and rebuilds each label that the data file lacks.
bool new_label_pass(MergeRun& run);

// Sorts, clears duplicates, applies deletion lines and writes the n entries gathered.
bool finish_label(MergeRun& run, int n);

// Sorts positions lo to hi of entry_order, with the key prefixes of their entries
// ready for compare_entries until finish_label is done with the label.
void sort_entries(MergeRun& run, int lo, int hi);

// Orders entries a and b by their sort keys; on a read failure run.failure is set
// and the entries count as equal.
int compare_entries(MergeRun& run, int a, int b);

}  // namespace kalvio
