// kvmerge's driver: the steps of a run, from the banner to the replaced output.
// The command line is read in arguments.h, the temporary folder chosen in
// temp_dir.h.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "common/environment.h"
#include "common/output_posix.h"
#include "merge/arguments.h"
#include "merge/merge_run.h"
#include "merge/temp_dir.h"

namespace kalvio {

// One whole run. Messages go to `out`; warnings, failures and the usage screen that
// follows one to `err` (nullptr: `out`); the result is the exit status. Nothing
// is left in the temporary directory on any way out, and the output is replaced
// only once its new text is complete. When a signal recorded by the handlers of
// record_ending_signals stops the run, it returns 1 after cleaning up. A failed
// allocation fails the run like a read would, with its reason; nothing is thrown.
int run_merge(const std::vector<std::string>& args, const std::string& program_path,
              const EnvLookup& env, std::FILE* out, std::FILE* err = nullptr);

}  // namespace kalvio
