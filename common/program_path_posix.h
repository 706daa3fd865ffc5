// The program's own path, from which both programs find their default data file.
#pragma once

#include <string>

namespace kalvio {

// argv[0] when it holds a '/'; otherwise, when it is not empty, the running
// executable's path as the system reports it (argv[0] itself if it can't); an empty
// argv[0] gives an empty path.
std::string own_program_path(const char* argv0);

// The program's directory (up to its last '/' or '\') followed by "KALVIO.DAT".
std::string default_data_path(const std::string& program_path);

}  // namespace kalvio
