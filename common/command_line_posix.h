// The two long options every command-line tool here understands, looked for in
// the arguments before anything else is done.
#pragma once

#include <string>
#include <vector>

namespace kalvio {

enum class LongOption {
    none,
    help,     // --help: the usage screen on standard output, status 0
    version,  // --version: the program's name and version, status 0
};

// The first --help or --version among `args` (the arguments after the program's
// own path); none when neither is there.
LongOption first_long_option(const std::vector<std::string>& args);

}  // namespace kalvio
