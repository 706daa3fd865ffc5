// An environment for in-process runs: the variables a test names, and nothing else.
#pragma once

#include <map>
#include <optional>
#include <string>

#include "common/environment.h"

namespace kalvio::testing {

using Env = std::map<std::string, std::string>;

// Looks names up in a copy of `env`.
inline EnvLookup lookup_in(Env env) {
    return [env = std::move(env)](const char* name) -> std::optional<std::string> {
        const auto it = env.find(name);
        if (it == env.end()) return std::nullopt;
        return it->second;
    };
}

}  // namespace kalvio::testing
