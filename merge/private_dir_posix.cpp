#include "merge/private_dir_posix.h"

#include "common/stop_signal.h"
#include "merge/files_posix.h"

#include <cerrno>
#include <cstdlib>
#include <string_view>
#include <vector>
#include <fcntl.h>
#include <dirent.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kalvio {

namespace {

constexpr std::string_view private_prefix = "kvmerge-";
constexpr std::size_t private_name_size = private_prefix.size() + 6;  // mkdtemp's XXXXXX

// Only the user (or root) can make a directory that the user owns.
bool is_private_dir(const struct stat& info) {
    return S_ISDIR(info.st_mode) && info.st_uid == geteuid() && (info.st_mode & 07777) == 0700;
}

// The names a run gives its temporary files: KVMERGE, a digit, ".$$$".
bool is_temporary_name(std::string_view name) {
    return name.size() == 12 && name.starts_with("KVMERGE") && name[7] >= '0' && name[7] <= '9' &&
           name.substr(8) == ".$$$";
}

// The names in a directory held open as `fd` (its own descriptor is left alone).
std::vector<std::string> names_in(int fd) {
    std::vector<std::string> names;
    const int copy = dup(fd);
    if (copy < 0) return names;
    DIR* dir = fdopendir(copy);
    if (!dir) {
        ::close(copy);
        return names;
    }
    while (const dirent* entry = readdir(dir)) names.emplace_back(entry->d_name);
    closedir(dir);
    return names;
}

}  // namespace

void remove_stale_private_dirs(const std::string& temp_dir) {
    const int top = ::open(temp_dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (top < 0) return;
    for (const std::string& name : names_in(top)) {
        if (name.size() != private_name_size || !name.starts_with(private_prefix)) continue;
        struct stat found, held;
        if (fstatat(top, name.c_str(), &found, AT_SYMLINK_NOFOLLOW) != 0 || !is_private_dir(found)) continue;
        const int fd = openat(top, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0) continue;
        // A run holds its directory locked as long as it lives; the lock goes with
        // the process, however it ends.
        if (fstat(fd, &held) == 0 && same_file(found, held) && is_private_dir(held) &&
            flock(fd, LOCK_EX | LOCK_NB) == 0) {
            for (const std::string& entry : names_in(fd)) {
                if (is_temporary_name(entry)) unlinkat(fd, entry.c_str(), 0);
            }
            // Removed only while it is still this very directory at that name, and
            // only when it is empty by now.
            if (fstatat(top, name.c_str(), &found, AT_SYMLINK_NOFOLLOW) == 0 && same_file(found, held)) {
                unlinkat(top, name.c_str(), AT_REMOVEDIR);
            }
        }
        ::close(fd);
    }
    ::close(top);
}

PrivateDir::Made PrivateDir::make(const std::string& temp_dir) {
    close_dir();
    remove_stale_private_dirs(temp_dir);
    // Another run that clears away leftovers may take a directory that this run has
    // made but not locked yet for one; then a fresh one is made.
    for (int attempt = 0;; ++attempt) {
        std::string path = temp_dir + std::string(private_prefix) + "XXXXXX";
        // Exactly 0700, whatever the umask.
        const mode_t mask = umask(077);
        const bool made_dir = mkdtemp(path.data()) != nullptr;
        const int err = errno;
        umask(mask);
        errno = err;
        if (!made_dir) return Made::failed;
        path_ = path;
        // Between mkdtemp and this open another user who may write temp_dir can swap
        // the directory for one of their own or a link; neither gets past these checks.
        const int fd = ::open(path_.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0) {
            if (errno == ENOENT && attempt < 8) continue;
            if (errno == ENOENT || errno == ELOOP || errno == ENOTDIR) return Made::replaced;
            return Made::failed;
        }
        struct stat info, found;
        if (fstat(fd, &info) != 0 || !is_private_dir(info)) {
            ::close(fd);
            return Made::replaced;
        }
        // Blocks only while another run empties it for a leftover, a moment.
        while (flock(fd, LOCK_EX) != 0 && errno == EINTR && !stop_pending()) {
        }
        if (fstat(fd, &info) == 0 && info.st_nlink > 0 && lstat(path_.c_str(), &found) == 0 &&
            same_file(info, found)) {
            fd_ = fd;
            return Made::made;
        }
        ::close(fd);
        if (attempt >= 8) return Made::replaced;
    }
}

bool PrivateDir::in_place() const {
    struct stat held, found;
    return fd_ >= 0 && fstat(fd_, &held) == 0 && lstat(path_.c_str(), &found) == 0 && same_file(held, found);
}

std::FILE* PrivateDir::create(const char* name, const char* mode) const {
    const bool update = std::string_view(mode).find('+') != std::string_view::npos;
    const int fd = openat(fd_, name, (update ? O_RDWR : O_WRONLY) | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return nullptr;
    std::FILE* file = stream_on(fd, update ? "w+" : "w");
    if (!file) {
        const int err = errno;
        unlinkat(fd_, name, 0);
        errno = err;
    }
    return file;
}

std::FILE* PrivateDir::reopen(const char* name) const {
    const int fd = openat(fd_, name, O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    return fd < 0 ? nullptr : stream_on(fd, "r");
}

std::FILE* PrivateDir::create_unnamed(const char* name) const {
    std::FILE* file = create(name, "w+");
    if (file) unlinkat(fd_, name, 0);
    return file;
}

void PrivateDir::remove(const char* name) const {
    if (fd_ >= 0) unlinkat(fd_, name, 0);
}

void PrivateDir::remove_dir() {
    if (fd_ < 0) return;
    struct stat held, found;
    if (fstat(fd_, &held) == 0) {
        // Where it was made, or, when someone has moved it, where the system now
        // finds it; either way only once that path is seen to be this very directory.
        // Only a moved one takes memory to find, so a run out of memory still cleans up.
        std::string moved;
        const char* where = path_.c_str();
        if (lstat(where, &found) != 0 || !same_file(held, found)) {
            const std::string link = "/proc/self/fd/" + std::to_string(fd_);
            std::string target(4096, '\0');
            const ssize_t n = readlink(link.c_str(), target.data(), target.size());
            if (n > 0 && static_cast<std::size_t>(n) < target.size()) moved = target.substr(0, static_cast<std::size_t>(n));
            where = moved.c_str();
        }
        if (*where != '\0' && lstat(where, &found) == 0 && same_file(held, found)) rmdir(where);
    }
    close_dir();
}

void PrivateDir::close_dir() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

}  // namespace kalvio
