// kvcheck's inputs: a regular file is read from where it stands; anything else (a pipe,
// a FIFO, a device) is first copied into an unnamed temporary file, with the viewer's
// bound for a pipe, so that an endless input ends.
#pragma once

#include <cstdint>
#include <cstdio>

namespace kalvio::check {

struct CheckInput {
    std::FILE* file = nullptr;  // at the first byte to check
    bool copied = false;        // `file` is the copy, the caller's to close
    // The line of the first 1Ah byte when something other than line ends and blanks
    // follows it, else 0.
    std::uint64_t early_end_line = 0;
};

// The input `file` ready to be checked. False, errno telling why, when it can't be read
// or a copy would be larger than the bound (EFBIG).
bool prepare_input(std::FILE* file, CheckInput& input);

}  // namespace kalvio::check
