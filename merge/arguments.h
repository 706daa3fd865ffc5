// kvmerge's command line.
#pragma once

#include <string>
#include <vector>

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

}  // namespace kalvio
