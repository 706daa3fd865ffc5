// kvmerge's messages beyond progress: warnings, failures with their reasons and the
// usage screen, each after whatever the run has said so far.
#pragma once

#include <cerrno>
#include <cstdio>
#include <string>
#include <string_view>

#include "common/failure_reason_posix.h"
#include "common/output_posix.h"
#include "merge/merge_run.h"

namespace kalvio {

// Failure messages, after whatever the run has said so far.
void complain(MergeRun& run, std::string_view text);

// A warning that names files, after whatever run.out holds so far.
void warn(MergeRun& run, const NamedMessage& message);

// A file name in a failure message, as the user typed it.
void complain_name(MergeRun& run, std::string_view name);

// A file name in a progress message.
void say_name(MergeRun& run, std::string_view name);

// The end of a failure message: the reason, when a system call failed, and the line end.
void complain_reason(MergeRun& run, int reason);

// The usage screen, naming the data file used when none is named.
void say_usage(std::FILE* to, const MergeRun& run);

// The usage screen that follows a failure.
void print_merge_usage(MergeRun& run);

// The message for run.failure; the run's exit status (1).
int fail(MergeRun& run);

// `reason`: the errno of the write, flush or close that failed; 0 when none did.
int fail_write(MergeRun& run, int reason);

// A file of `kind` that can't be opened, then the usage screen. `reason`: why, as
// the message gives it in parentheses (empty: no reason); unless given, the reason
// of errno as the failed open left it.
int fail_open(MergeRun& run, std::string_view kind, const std::string& name,
              const std::string& reason = failure_reason(errno));

// Says what the run has left out, before its finished message.
void say_comments_left_out(MergeRun& run);

// A failed allocation is a failure like any other. What the run holds goes first,
// so that the message has room.
int fail_for_memory(MergeRun& run);

}  // namespace kalvio
