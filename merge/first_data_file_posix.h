// The user's first data file: made, with its folders, when a merge into the default
// data file finds none yet.
#pragma once

#include <string>
#include <sys/types.h>
#include <vector>

namespace kalvio {

// What make_first_data_file made, so that a run that fails can take it away again.
struct FirstDataFile {
    bool made = false;
    dev_t device = 0;
    ino_t inode = 0;
    std::vector<std::string> folders;  // made, the innermost first
};

// Makes `path` an empty file (mode 0666 under the umask), and the folders it lies
// in that are not there yet (mode 0700). False with errno set when one of them
// can't be made; a file that another run makes first is no failure (`made` stays
// clear).
bool make_first_data_file(const std::string& path, FirstDataFile& made);

// True when nothing is at `path` (not even a dangling link), so that a data file
// may be made there.
bool nothing_at(const std::string& path);

// True when `path` names something that stat reaches; false with errno set.
bool exists_at(const std::string& path);

// Takes away what make_first_data_file made, as long as the file is still the one
// made and still empty: the run that made it has put nothing there.
void remove_first_data_file(const std::string& path, const FirstDataFile& made);

}  // namespace kalvio
