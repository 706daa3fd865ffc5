// Why a system call failed, in the words the programs' messages use.
#pragma once

#include <string>

namespace kalvio::kvical {

// The reason for `error` (an errno value) in full-width parentheses, CP932.
std::string failure_reason(int error);

// Whether `path` names a folder (which can't be read as a schedule).
bool names_folder(const std::string& path);

}  // namespace kalvio::kvical
