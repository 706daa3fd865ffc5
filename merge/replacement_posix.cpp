#include "merge/replacement_posix.h"

#include "common/ending_signals_posix.h"
#include "merge/files_posix.h"
#include "merge/link_walk_posix.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace kalvio {

namespace {

// The extended attributes of an open file (its access control list among them),
// by name; `through_proc` for a descriptor that can only name the file. False on
// failure; a file system without them has none.
bool attributes_of(int fd, bool through_proc, std::vector<std::pair<std::string, std::string>>& out) {
    const std::string proc = "/proc/self/fd/" + std::to_string(fd);
    auto list = [&](char* into, std::size_t size) {
        return through_proc ? listxattr(proc.c_str(), into, size) : flistxattr(fd, into, size);
    };
    auto get = [&](const char* name, void* into, std::size_t size) {
        return through_proc ? getxattr(proc.c_str(), name, into, size) : fgetxattr(fd, name, into, size);
    };
    out.clear();
    std::string names;
    for (;;) {
        const ssize_t size = list(nullptr, 0);
        if (size < 0) return errno == ENOTSUP;
        names.assign(static_cast<std::size_t>(size), '\0');
        const ssize_t got = list(names.data(), names.size());
        if (got >= 0) {
            names.resize(static_cast<std::size_t>(got));
            break;
        }
        if (errno != ERANGE) return false;
    }
    for (std::size_t at = 0; at < names.size();) {
        const std::string name = names.c_str() + at;
        at += name.size() + 1;
        std::string value;
        for (;;) {
            const ssize_t size = get(name.c_str(), nullptr, 0);
            if (size < 0) {
                if (errno == ENODATA) break;  // gone meanwhile
                return false;
            }
            value.assign(static_cast<std::size_t>(size), '\0');
            const ssize_t got = get(name.c_str(), value.data(), value.size());
            if (got >= 0) {
                value.resize(static_cast<std::size_t>(got));
                out.emplace_back(name, value);
                break;
            }
            if (errno != ERANGE) return false;
        }
    }
    return true;
}

// Makes the new file's extended attributes those of the old one. Attributes the
// new file got by itself (a folder's default ACL, a security label) give way,
// except labels the system keeps for itself.
bool give_attributes(int fd, const std::vector<std::pair<std::string, std::string>>& wanted) {
    std::vector<std::pair<std::string, std::string>> own;
    if (!attributes_of(fd, false, own)) return false;
    for (const auto& attribute : own) {
        const std::string& name = attribute.first;
        const bool kept = std::any_of(wanted.begin(), wanted.end(), [&](const auto& w) { return w.first == name; });
        if (!kept && fremovexattr(fd, name.c_str()) != 0 && !name.starts_with("security.")) return false;
    }
    for (const auto& attribute : wanted) {
        const bool same = std::find(own.begin(), own.end(), attribute) != own.end();
        const std::string& value = attribute.second;
        if (!same && fsetxattr(fd, attribute.first.c_str(), value.data(), value.size(), 0) != 0) return false;
    }
    return true;
}

unsigned usual_mode() {
    const mode_t mask = umask(0);
    umask(mask);
    return 0666u & ~static_cast<unsigned>(mask);
}

std::string random_suffix() {
    unsigned char bytes[6];
    if (getrandom(bytes, sizeof bytes, 0) != static_cast<ssize_t>(sizeof bytes)) {
        const unsigned long mix = static_cast<unsigned long>(getpid()) * 2654435761ul ^
                                  static_cast<unsigned long>(std::rand());
        for (std::size_t i = 0; i < sizeof bytes; ++i) bytes[i] = static_cast<unsigned char>(mix >> (8 * i));
    }
    static constexpr char digits[] = "0123456789abcdefghijklmnopqrstuv";
    std::string s;
    for (unsigned char b : bytes) {
        s += digits[b & 31];
        s += digits[(b >> 5) & 7];
    }
    return s;
}

}  // namespace

bool Replacement::open(const std::string& output_path) {
    abandon();
    bool refused = false;
    dir_fd_ = walk_to(output_path, name_, refused);
    if (dir_fd_ < 0) {
        if (refused) refusal_ = Refusal::link;
        return false;
    }
    struct stat info;
    if (fstatat(dir_fd_, name_.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0) {
        if (S_ISDIR(info.st_mode)) {
            errno = EISDIR;
            return false;
        }
        if (!S_ISREG(info.st_mode)) {
            // A device or pipe can't be replaced by renaming; it is written as it is.
            in_place_ = true;
            const int fd = openat(dir_fd_, name_.c_str(), O_WRONLY | O_TRUNC | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC);
            if (fd < 0) return false;
            file_ = OpenFile(stream_on(fd, "w"));
            return bool(file_);
        }
        if (faccessat(dir_fd_, name_.c_str(), W_OK, AT_EACCESS) != 0) return false;
        // The old file's attributes, read through a descriptor of its own so that
        // nothing put at its name since is taken for it.
        int old = openat(dir_fd_, name_.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        const bool through_proc = old < 0;
        if (through_proc) old = openat(dir_fd_, name_.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
        if (old < 0) return false;
        const bool read = fstat(old, &info) == 0 && attributes_of(old, through_proc, attributes_);
        const int reason = errno;
        ::close(old);
        if (!read) {
            errno = reason;
            return false;
        }
        replaces_ = true;
        mode_ = info.st_mode & 07777;
    } else {
        mode_ = usual_mode();
    }
    if (!place_new_file()) return false;
    // The owner and group are given now, so a file that can't keep them is refused
    // before anything is written.
    if (replaces_ && fchown(fileno(file()), info.st_uid, info.st_gid) != 0) {
        const int reason = errno;
        abandon();
        if (reason == EPERM) refusal_ = Refusal::owner;
        errno = reason;
        return false;
    }
    return true;
}

bool Replacement::place_new_file() {
    // An unnamed file leaves nothing behind if the program is killed while writing;
    // it gets its name through /proc at the end, so it needs /proc.
    int fd = access("/proc/self/fd", X_OK) == 0 ? openat(dir_fd_, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600) : -1;
    anonymous_ = fd >= 0;
    for (int attempt = 0; fd < 0 && attempt < 100; ++attempt) {
        const std::string name = "." + name_ + "." + random_suffix();
        fd = openat(dir_fd_, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd >= 0) temp_name_ = name;
        else if (errno != EEXIST) return false;
    }
    if (fd < 0) return false;
    file_ = OpenFile(stream_on(fd, "w"));
    if (!file_) {
        const int reason = errno;
        abandon();
        errno = reason;
        return false;
    }
    return true;
}

bool Replacement::commit() {
    if (!file_) return false;
    if (in_place_) {
        const bool flushed = std::fflush(file()) == 0 && !std::ferror(file());
        const int reason = errno;
        const bool closed = file_.close();
        if (!flushed) errno = reason;
        return flushed && closed;
    }
    const int fd = fileno(file());
    bool ok = std::fflush(file()) == 0 && !std::ferror(file());
    // After the writes, which clear set-id bits and file capabilities; the mode
    // last, so an access control list's mask is the old mode's group bits again.
    ok = ok && (!replaces_ || give_attributes(fd, attributes_));
    ok = ok && fchmod(fd, static_cast<mode_t>(mode_)) == 0 && fsync(fd) == 0;
    int reason = ok ? 0 : errno;  // the first failure is the one to report
    if (ok && anonymous_) {
        // Give the finished file a name beside the target; the name is fresh, so a
        // run that meets another's leftover simply picks another.
        const std::string proc_path = "/proc/self/fd/" + std::to_string(fd);
        ok = false;
        for (int attempt = 0; attempt < 100 && !ok; ++attempt) {
            const std::string name = "." + name_ + "." + random_suffix();
            if (linkat(AT_FDCWD, proc_path.c_str(), dir_fd_, name.c_str(), AT_SYMLINK_FOLLOW) == 0) {
                temp_name_ = name;
                ok = true;
            } else if (errno != EEXIST) {
                reason = errno;
                break;
            }
        }
    }
    const bool closed = file_.close();
    if (!closed && reason == 0) reason = errno;
    // A signal that came before the rename still stops the run, the output untouched.
    if (ok && closed && stop_pending()) {
        ok = false;
        reason = EINTR;
    }
    ok = ok && closed && renameat(dir_fd_, temp_name_.c_str(), dir_fd_, name_.c_str()) == 0;
    if (!ok) {
        if (reason == 0) reason = errno;
        abandon();
        errno = reason;
        return false;
    }
    ignore_ending_signals_from_now();
    temp_name_.clear();
    // Makes the rename itself durable; the new data is in place either way.
    const int dir = openat(dir_fd_, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        fsync(dir);
        ::close(dir);
    }
    return true;
}

void Replacement::abandon() {
    file_.close();
    if (!in_place_ && !temp_name_.empty() && dir_fd_ >= 0) unlinkat(dir_fd_, temp_name_.c_str(), 0);
    temp_name_.clear();
    if (dir_fd_ >= 0) ::close(dir_fd_);
    dir_fd_ = -1;
    anonymous_ = in_place_ = replaces_ = false;
    attributes_.clear();
    refusal_ = Refusal::none;
}

}  // namespace kalvio
