// Why a system call failed, in the words the failure messages of both programs use.
#pragma once

#include <string>

namespace kalvio {

// The reason for `errnum` (CP932): a fixed wording for the failures a user meets
// most, the C locale's strerror text for any other. An input that is a folder is
// EISDIR, a failed allocation ENOMEM.
std::string failure_reason(int errnum);

// The reason in full-width parentheses, as it ends a failure message before its
// line end: "（ファイルがありません）".
std::string reason_suffix(int errnum);

}  // namespace kalvio
