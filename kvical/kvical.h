// One run of kvical, from the arguments to the exit status.
#pragma once

#include <cstdio>
#include <ctime>
#include <string>
#include <vector>

#include "common/environment.h"

namespace kalvio::kvical {

// args[0] is the program's own path as main resolved it; `env` gives XDG_DATA_HOME and
// HOME for the default data file; `clock` is the moment of the run, whose local date
// is "today"; the calendar goes to `out`, failures to `err`. utf8_locale tells that the
// -n keys are written in UTF-8 and that messages are to be converted to it. Returns
// the exit status.
int run_kvical(const std::vector<std::string>& args, const EnvLookup& env, std::time_t clock, std::FILE* out,
               std::FILE* err, bool utf8_locale);

}  // namespace kalvio::kvical
