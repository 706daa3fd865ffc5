// Start-up: the command line and the environment into ViewerOptions, the default
// data path, the usage screen and the title line.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace kalvio {

struct ViewerRun;

// Looks an environment variable up by its exact name; nullopt when it isn't set.
using EnvLookup = std::function<std::optional<std::string>(const char* name)>;

// The program's directory (up to its last '/' or '\') followed by "KALVIO.DAT".
std::string default_data_path(const std::string& program_path);

}  // namespace kalvio
