/*
 * Copies the variable's value, so later changes to the environment don't reach the caller.
 */
#include "common/environment.h"

#include <cstdlib>

namespace kalvio {

std::optional<std::string> process_environment(const char* name) {
    const char* value = std::getenv(name);
    if (!value) return std::nullopt;
    return std::string(value);
}

}  // namespace kalvio
