// A signal that asks the run to stop. Its handler only records it here; every loop
// that can run long (a line that never ends, the look at a file's encoding, the sort
// of a label) looks at it and stops as though its input had failed, so the program
// cleans up and ends within a fraction of a second wherever it is.
#pragma once

#include <csignal>

namespace kalvio {

// The signal's number, or 0 while none has come.
inline volatile std::sig_atomic_t pending_stop_signal = 0;

inline bool stop_pending() { return pending_stop_signal != 0; }

}  // namespace kalvio
