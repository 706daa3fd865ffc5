// kvmerge's driver: the command line, the messages, the temporary files and the
// steps of a run, from the banner to the replaced output.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "common/environment.h"
#include "common/output_posix.h"
#include "merge/merge_run.h"

namespace kalvio {

enum class Arguments {
    taken,    // the run goes on with `options`
    usage,    // -? or -h asks for the usage screen
    unknown,  // an option the program does not know: refused, as typed
};

// Takes the arguments (after the program's own path) from left to right into
// `options`, up to the first -?, -h or unknown option; what follows it is not
// looked at. `warnings` gets a line for each lone -o or -f and each file argument
// passed over before that, in argument order; `refused` the unknown option. File
// names and options in them stay as typed.
Arguments take_arguments(const std::vector<std::string>& args, MergeOptions& options, NamedMessage& warnings,
                         std::string& refused);

// TEMP, else TMP, else TMPDIR (each only when not empty), else /tmp; ending with '/'.
std::string temp_dir_from(const EnvLookup& env);

// One whole run. Messages go to `out`; warnings, failures and the usage screen that
// follows one to `err` (nullptr: `out`); the result is the exit status. Nothing
// is left in the temporary directory on any way out, and the output is replaced
// only once its new text is complete. When a signal recorded by the handlers of
// install_interrupt_handlers stops the run, it returns 1 after cleaning up. A failed
// allocation fails the run like a read would, with its reason; nothing is thrown.
int run_merge(const std::vector<std::string>& args, const std::string& program_path,
              const EnvLookup& env, std::FILE* out, std::FILE* err = nullptr);

}  // namespace kalvio
