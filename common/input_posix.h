// Opening input files. Something that opens but can't be read as a file (a
// directory) counts as a file that can't be opened.
#pragma once

#include <cstdio>
#include <string>

namespace kalvio {

// fopen(path, "r") that refuses directories; nullptr on failure.
std::FILE* open_for_reading(const std::string& path);

// Whether a command-line argument is an option. Options begin with '-' or '/'; an
// argument beginning with '/' that names something that exists (other than the root
// itself) is an absolute path
// instead, so files can be named from the root on this system while /? and /S keep
// working.
bool is_option_argument(const std::string& arg);

}  // namespace kalvio
