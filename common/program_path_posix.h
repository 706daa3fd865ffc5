// The program's own path, from which both programs find their default data file.
#pragma once

#include <string>

#include "common/environment.h"

namespace kalvio {

// argv[0] when it holds a '/'; otherwise, when it is not empty, the running
// executable's path as the system reports it (argv[0] itself if it can't); an empty
// argv[0] gives an empty path.
std::string own_program_path(const char* argv0);

// The data file used when none is named. KALVIO.DAT in the program's directory (up
// to the last '/' or '\' of its path) when that file exists, so a copy kept beside
// the program still wins; otherwise the user's data folder:
// XDG_DATA_HOME/kalvio/KALVIO.DAT when XDG_DATA_HOME is an absolute path, else
// HOME/.local/share/kalvio/KALVIO.DAT when HOME is not empty; without either, the
// program's directory all the same. A null value is a variable that isn't set.
std::string default_data_path(const std::string& program_path, const char* xdg_data_home,
                              const char* home);

// The same, with XDG_DATA_HOME and HOME taken from `env`.
std::string default_data_path(const std::string& program_path, const EnvLookup& env);

// The data file in the user's data folder, as default_data_path finds it, or empty
// when neither XDG_DATA_HOME nor HOME names a place.
std::string user_data_path(const EnvLookup& env);

// The sample schedule as installed: in the doc folder beside the running program's
// bin folder when it is there (a package, any install prefix), else where this
// build installs it.
std::string installed_sample_path();

// `path` as one word of a shell command: as it is when it holds only characters
// that no shell gives a meaning to, else in single quotes.
std::string shell_word(const std::string& path);

}  // namespace kalvio
