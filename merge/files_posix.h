// kvmerge's dealings with the system beyond stdio: its private temporary
// directory, the atomic replacement of the output file, and the signals that
// must not leave temporary files behind.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <utility>
#include <vector>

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

// Removes a file; one that is not there is no error.
void remove_if_there(const std::string& path);

// Removes what runs of this user that were killed outright left in `temp_dir`:
// every private directory of theirs that no run holds any more. Another user's
// directories, and directories still held, are never touched.
void remove_stale_private_dirs(const std::string& temp_dir);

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

// The data file held for this run alone, so that two runs on one file never lose
// each other's change. The lock is on the file itself, so nothing is made beside it;
// a run that waited finds the file its predecessor put in place and takes that one.
class DataLock {
public:
    DataLock() = default;
    DataLock(const DataLock&) = delete;
    DataLock& operator=(const DataLock&) = delete;
    ~DataLock() { release(); }

    enum class Held {
        held,         // the file is this run's; reader() reads it
        not_regular,  // no regular file (or none that opens): nothing to hold
        stopped,      // a signal came while waiting
    };
    // Takes the file `path` names; `on_wait` is called once when another run holds it.
    Held hold(const std::string& path, const std::function<void()>& on_wait);
    // The held file opened for reading (its own descriptor); nullptr on failure.
    std::FILE* reader() const;
    void release();

private:
    int fd_ = -1;
};

// From here on a stop signal no longer ends the run: the output is in place, so
// the merge has happened. heed_interrupts() undoes it for a new run.
void ignore_interrupts_from_now();
void heed_interrupts();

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
