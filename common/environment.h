// The environment as every program reads it: once, at start-up, through a lookup
// that main passes in, so a test can pass a map instead.
#pragma once

#include <functional>
#include <optional>
#include <string>

namespace kalvio {

// Looks an environment variable up by its exact name; nullopt when it isn't set.
using EnvLookup = std::function<std::optional<std::string>(const char* name)>;

// The process's own environment, for main to pass as the EnvLookup.
std::optional<std::string> process_environment(const char* name);

}  // namespace kalvio
