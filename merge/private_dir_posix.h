// kvmerge's private temporary directory, and the removal of those that killed runs
// left behind.
#pragma once

#include <cstdio>
#include <string>

namespace kalvio {

// This run's own directory for its temporary files, under a temp_dir that other
// users may be able to write. It is opened once and checked to be the user's own
// and of mode 0700; from then on every file in it is made and opened again through
// that descriptor, never by a path, so a directory that someone renames or puts in
// its place is never followed.
class PrivateDir {
public:
    PrivateDir() = default;
    PrivateDir(const PrivateDir&) = delete;
    PrivateDir& operator=(const PrivateDir&) = delete;
    ~PrivateDir() { close_dir(); }

    enum class Made {
        made,      // the directory is there and held open
        failed,    // it could not be made: errno tells why
        replaced,  // it was made, but what stood at its path a moment later was not it
    };
    // Makes the directory under `temp_dir` (which ends with '/'). It stays locked
    // while the run holds it, so another run can tell it from one whose run was
    // killed; such leftovers of this user's are removed first.
    Made make(const std::string& temp_dir);

    const std::string& path() const { return path_; }  // without a trailing '/'
    bool made() const { return fd_ >= 0; }

    // Whether the directory still stands at its path, as a user would find it.
    bool in_place() const;

    // Creates the file `name`, which must not exist yet, for writing ("w") or for
    // reading and writing ("w+b"); nullptr on failure (errno set).
    std::FILE* create(const char* name, const char* mode) const;
    // Opens the file `name` again, for reading; nullptr on failure (errno set).
    std::FILE* reopen(const char* name) const;
    // Creates the file `name` for reading and writing and takes its name away at
    // once, so only this run's descriptor reaches it; nullptr on failure.
    std::FILE* create_unnamed(const char* name) const;

    // Removes the file `name` (one that is not there is no error).
    void remove(const char* name) const;
    // Removes the directory, which must be empty by then, wherever it now stands,
    // and lets it go. Nothing else of that name is removed.
    void remove_dir();

private:
    void close_dir();

    std::string path_;
    int fd_ = -1;
};

// Removes what runs of this user that were killed outright left in `temp_dir`:
// every private directory of theirs that no run holds any more. Another user's
// directories, and directories still held, are never touched.
void remove_stale_private_dirs(const std::string& temp_dir);

}  // namespace kalvio
