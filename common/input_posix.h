// Opening input files. Something that opens but can't be read as a file (a
// directory) counts as a file that can't be opened.
#pragma once

#include <cstdio>
#include <string>

namespace kalvio {

// fopen(path, "r") that refuses directories; nullptr on failure.
std::FILE* open_for_reading(const std::string& path);

}  // namespace kalvio
