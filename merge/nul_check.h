// Input kvmerge refuses before it writes anything: a file that holds a NUL byte is
// no schedule text, and merging it would scatter its bytes through the output.
#pragma once

#include <cstdint>
#include <cstdio>

namespace kalvio {

enum class NulCheck {
    no_nul,       // no NUL byte before the end (the file's last byte or a 1Ah byte)
    holds_nul,    // not text
    not_seekable, // a pipe or the like: not looked at, it can't be read twice
    read_error,   // reading, or going back to the start, failed; errno tells why
    stopped,      // a signal asked the run to stop before the end was reached
};

// Looks for a NUL byte in `file` from its start to its end or its first 1Ah byte,
// and sets it back to its start. A file may be huge: a pending stop signal is looked
// at before every read.
NulCheck check_for_nul(std::FILE* file);

enum class MarkCheck {
    clean,       // nothing but line ends and 1Ah bytes after the first 1Ah, or no 1Ah
    early_mark,  // text after a 1Ah that would end the file early: not merged
    read_error,  // errno tells why
    stopped,     // a signal asked the run to stop
};

// Looks for text after the first 1Ah byte of `file` (any byte but CR, LF and 1Ah),
// which reading would drop, and sets the file back to its start. With early_mark,
// `line` is the number of the line that holds the 1Ah.
MarkCheck check_for_early_mark(std::FILE* file, std::uint64_t& line);

}  // namespace kalvio
