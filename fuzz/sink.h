// Where a fuzz target sends the programs' output: thrown away, or shown when
// KALVIO_FUZZ_SHOW is set (replaying a finding).
#pragma once

#include <cstdio>
#include <cstdlib>
#include <sys/types.h>

namespace fuzzing {

inline ssize_t discard(void*, const char*, size_t size) { return static_cast<ssize_t>(size); }

inline std::FILE* sink() {
    static std::FILE* file = std::getenv("KALVIO_FUZZ_SHOW")
                                 ? stdout
                                 : fopencookie(nullptr, "w", {nullptr, discard, nullptr, nullptr});
    return file;
}

}  // namespace fuzzing
