// kvcheck's run: the command line, the files, and the messages about their lines.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "common/environment.h"

namespace kalvio::check {

// Where a run writes: its reports to `out`, its failures to `err`; in a UTF-8 locale
// the CP932 texts are converted on their way out (file names never are).
struct CheckStreams {
    std::FILE* out;
    std::FILE* err;
    std::FILE* in;  // the file named "-"
    bool utf8;
};

// The exit status: 1 when a line gave an error (one that is never shown, or one that
// makes kvmerge refuse its file), or any message with -W; 0 when none did, warnings
// alone included; 2 when a file could not be read, the reports could not be written
// or the command line was wrong. `args` follow the program's own path;
// `env` finds the default data file.
int run_check(const std::vector<std::string>& args, const std::string& program_path, const EnvLookup& env,
              const CheckStreams& streams);

}  // namespace kalvio::check
