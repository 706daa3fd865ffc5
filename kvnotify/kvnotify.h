// One run of kvnotify, from the arguments to the exit status.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "common/environment.h"

namespace kalvio::notify {

// args[0] is the program's own path as main resolved it; `env` gives PATH, and
// XDG_DATA_HOME and HOME for the default data file; reminders written as lines go to
// `out`, failures to `err`. utf8_locale tells that the -n keys are written in UTF-8
// and that texts are to be converted to it. Runs until a signal ends it; returns the
// exit status.
int run_kvnotify(const std::vector<std::string>& args, const EnvLookup& env, std::FILE* out, std::FILE* err,
                 bool utf8_locale);

}  // namespace kalvio::notify
