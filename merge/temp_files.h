// kvmerge's temporary files: their names, their private folder, opening them and
// removing them on every way out.
#pragma once

#include <string>
#include <string_view>

#include "merge/merge_run.h"

namespace kalvio {

// The name of `temp` in `dir` (which ends with '/', or is empty for the bare name).
std::string temp_name(const std::string& dir, Temp temp);

// Closes every open file, drops an unfinished output and removes the temporary
// files and their directory. Run once, by CleanUpAtEnd, on every way out.
void clean_up(MergeRun& run);

// Cleans up when the run is over, however it ends: finished, failed, stopped by a
// signal or by a failed allocation.
class CleanUpAtEnd {
public:
    explicit CleanUpAtEnd(MergeRun& run) : run_(run) {}
    CleanUpAtEnd(const CleanUpAtEnd&) = delete;
    CleanUpAtEnd& operator=(const CleanUpAtEnd&) = delete;
    ~CleanUpAtEnd();

private:
    MergeRun& run_;
};

// Opens `temp` into `slot`: creates it with `create_mode`, or without one opens it
// again for reading. Refused when the private folder is no longer where it
// was made, so a run that someone tampers with stops with a message.
enum class TempOpen { ok, failed, replaced };
TempOpen open_temporary(MergeRun& run, Slot slot, Temp temp, const char* create_mode);

// Fails the run for `temp` when open_temporary did not give it.
int fail_temporary(MergeRun& run, Temp temp, TempOpen why);

// Makes this run's private folder, unless it is there already; 1 when it fails.
int make_private_dir(MergeRun& run);

// An input that is no regular file (a pipe, a FIFO, a device) can't be read twice:
// it is read once into an unnamed file of the private folder, which takes its
// place. 1 when that fails (the open failure of `kind`, with its reason).
int keep_copy_of_input(MergeRun& run, Slot slot, std::string_view kind, const std::string& name);

}  // namespace kalvio
