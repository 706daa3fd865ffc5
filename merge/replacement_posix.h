// The atomic replacement of kvmerge's output file.
#pragma once

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "merge/open_file.h"

namespace kalvio {

// The new version of an output file, written beside it and renamed over it only
// when it is complete, so the old version stays whole until that moment.
class Replacement {
public:
    Replacement() = default;
    Replacement(const Replacement&) = delete;
    Replacement& operator=(const Replacement&) = delete;
    ~Replacement() { abandon(); }

    // Why open refused where no errno says it.
    enum class Refusal {
        none,
        link,   // a link the kernel's protection of sticky folders would not follow
        owner,  // the old file's owner or group can't be given to the new one
    };

    // Creates the new file for `output_path`. Symbolic links are followed step by
    // step, by their text, so the file a link points to is the one replaced and the
    // link stays; one that another user planted in a sticky world-writable folder
    // is refused. False when the file can't be made: the directory is missing or
    // not writable, the output exists and may not be written, or a Refusal (see
    // refusal()). An existing output that is no regular file (a device such as
    // /dev/null) is written in place instead. errno tells why it failed.
    bool open(const std::string& output_path);
    Refusal refusal() const { return refusal_; }

    std::FILE* file() const { return file_.get(); }

    // Flushes, gives the new file the old one's extended attributes (its access
    // control list among them) and mode, syncs, closes it and renames it over the
    // output. A stop signal that came before the rename stops it there (EINTR); once
    // the rename is done, signals no longer end the run. False on any failure
    // (errno: the first that failed); the new file is then gone and the old output
    // untouched.
    bool commit();

    // Closes and removes the new file if one is open; the output stays as it was.
    void abandon();

private:
    bool place_new_file();

    OpenFile file_;
    int dir_fd_ = -1;        // the folder of the file that is replaced (links resolved)
    std::string name_;       // that file's name in it
    std::string temp_name_;  // the new file's name in it, once it has one
    bool anonymous_ = false; // made with O_TMPFILE: no name until commit
    bool in_place_ = false;  // a device or pipe, written directly
    bool replaces_ = false;  // an old file is there, whose attributes are kept
    unsigned mode_ = 0;      // permission bits for the new file
    std::vector<std::pair<std::string, std::string>> attributes_;  // the old file's
    Refusal refusal_ = Refusal::none;
};

}  // namespace kalvio
