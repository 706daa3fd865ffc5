/*
 * Reads the steady clock as whole nanoseconds: Deadline stores a reading plus its wait, Stopwatch
 * the reading it later subtracts.
 */
#include "util/clock.h"

#include <chrono>

namespace kalvio::testing {

namespace {

std::int64_t steady_ns() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

}  // namespace

Deadline::Deadline(double seconds_from_now) : at_ns_(steady_ns() + static_cast<std::int64_t>(seconds_from_now * 1e9)) {}

bool Deadline::passed() const { return steady_ns() > at_ns_; }

Stopwatch::Stopwatch() : start_ns_(steady_ns()) {}

// The division drops the remainder, so 1999 ns counts as 1.
long Stopwatch::elapsed_us() const { return static_cast<long>((steady_ns() - start_ns_) / 1000); }

}  // namespace kalvio::testing
