// The real console: /dev/tty, or standard error and standard input without one.
#pragma once

#include "viewer/console.h"

namespace kalvio {

}  // namespace kalvio
