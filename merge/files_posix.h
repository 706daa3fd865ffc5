// kvmerge's dealings with the system beyond stdio: its private temporary
// directory, the atomic replacement of the output file, and the signals that
// must not leave temporary files behind.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "merge/open_file.h"

namespace kalvio {

// Reads or writes exactly `size` bytes at `offset` of an open file, past stdio's
// buffer (one system call, no seek); false on any failure or a short read.
bool read_at(std::FILE* file, std::uint64_t offset, char* bytes, std::size_t size);
bool write_at(std::FILE* file, std::uint64_t offset, const char* bytes, std::size_t size);

// The size of an open file as the system sees it (stdio's buffer not counted).
bool file_size(std::FILE* file, std::uint64_t& size);

// The first bytes of an open file mapped into memory and shared with every other
// reader and writer of the file: what is stored through it is in the file at once,
// without a system call per record.
class FileWindow {
public:
    FileWindow() = default;
    FileWindow(const FileWindow&) = delete;
    FileWindow& operator=(const FileWindow&) = delete;
    ~FileWindow() { release(); }

    // Makes the file at least `size` bytes long, its blocks allocated so that a full
    // disk shows here and never as a fault on a later store, and maps at least that
    // much of it. False when the file can't be grown or mapped, or `size` passes
    // `limit`; the window stays as it was.
    bool reserve(std::FILE* file, std::uint64_t size, std::uint64_t limit);

    char* data() const { return data_; }
    std::uint64_t size() const { return file_bytes_; }  // bytes usable through the window

    void release();

private:
    char* data_ = nullptr;
    std::uint64_t mapped_ = 0;      // bytes mapped
    std::uint64_t file_bytes_ = 0;  // bytes of the file allocated and mapped
    int fd_ = -1;
};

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
    // Makes the directory under `temp_dir` (which ends with '/').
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

// Removes a file; one that is not there is no error.
void remove_if_there(const std::string& path);

// Every catchable signal that would end the program (interrupt, quit, hang-up,
// termination, broken pipe, the timers, the user signals, the CPU limit) is only
// recorded by its handler; the run notices, cleans up, and then ends by the same
// signal.
// A signal that was ignored when the program started stays ignored.
void install_interrupt_handlers();
bool interrupt_requested();
// Ends the program by the recorded signal, if there is one; returns otherwise.
void reraise_interrupt();

// The new version of an output file, written beside it and renamed over it only
// when it is complete, so the old version stays whole until that moment.
class Replacement {
public:
    Replacement() = default;
    Replacement(const Replacement&) = delete;
    Replacement& operator=(const Replacement&) = delete;
    ~Replacement() { abandon(); }

    // Creates the new file for `output_path`. A symbolic link is followed, so the
    // file it points to is the one replaced and the link stays. False when the
    // file can't be made: the directory is missing or not writable, or the output
    // exists and may not be written. An existing output that is no regular file
    // (a device such as /dev/null) is written in place instead. errno tells why it
    // failed.
    bool open(const std::string& output_path);

    std::FILE* file() const { return file_.get(); }

    // Flushes, syncs, gives the new file the old one's permission bits (and its
    // owner and group where allowed), closes it and renames it over the output. False on any failure (errno: the first that
    // failed); the new file is then gone and the old output untouched.
    bool commit();

    // Closes and removes the new file if one is open; the output stays as it was.
    void abandon();

private:
    OpenFile file_;
    std::string target_;     // the file that is replaced (links resolved)
    std::string temp_path_;  // the new file's name, once it has one
    bool anonymous_ = false; // made with O_TMPFILE: no name until commit
    bool in_place_ = false;  // a device or pipe, written directly
    unsigned mode_ = 0;      // permission bits for the new file
    long owner_ = -1, group_ = -1;  // the old file's, kept where the system allows
};

}  // namespace kalvio
