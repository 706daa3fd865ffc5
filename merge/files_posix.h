// kvmerge's dealings with the system beyond stdio. Each concern has its own file:
// the temporary files' window (file_window_posix.h), the private temporary
// directory (private_dir_posix.h), the data file's lock (data_lock_posix.h) and the
// atomic replacement of the output (replacement_posix.h); here are the checks on
// the inputs and their copy. The signals that must not leave temporary files behind
// are recorded by common/ending_signals_posix.h.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "merge/data_lock_posix.h"
#include "merge/file_window_posix.h"
#include "merge/private_dir_posix.h"
#include "merge/replacement_posix.h"

struct stat;

namespace kalvio {

// Whether two looks at files saw the same file.
bool same_file(const struct stat& a, const struct stat& b);

// A stream on the open descriptor `fd`, which it then owns; nullptr when it can't be
// made, `fd` closed and errno telling why.
std::FILE* stream_on(int fd, const char* mode);

// Removes a file; one that is not there is no error.
void remove_if_there(const std::string& path);

// An input that is no regular file (a pipe, a FIFO, a device) read once, raw, into
// `copy`, up to its end or `limit` bytes; the copy is then at its start. It stops
// early once the copy shows the input will be refused as no text: a NUL byte before
// a 1Ah, or anything but CR, LF or 1Ah after one. False (errno: EFBIG past `limit`,
// else the failed read or write) on failure.
bool copy_input(std::FILE* from, std::FILE* copy, std::uint64_t limit);

// Whether `path` names something that is neither a regular file nor a folder (a
// FIFO, a device, a socket). Something that can't be looked at is neither.
bool names_special_file(const std::string& path);

// Whether two paths name one and the same existing file.
bool same_existing_file(const std::string& a, const std::string& b);

}  // namespace kalvio
