// Where kvmerge makes its private temporary folder.
#pragma once

#include <string>

#include "common/environment.h"

namespace kalvio {

// TEMP, else TMP, else TMPDIR (each only when not empty), else /tmp; ending with '/'.
std::string temp_dir_from(const EnvLookup& env);

}  // namespace kalvio
