#include "merge/files_posix.h"

#include "common/stop_signal.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <string_view>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kalvio {

namespace {

// Moves all `size` bytes at `offset` with pread or pwrite, through short transfers
// and interruptions; false on an error or an end of file before them (errno EIO).
template <typename Bytes, typename Transfer>
bool transfer_at(std::FILE* file, std::uint64_t offset, Bytes* bytes, std::size_t size,
                 Transfer transfer) {
    const int fd = fileno(file);
    while (size > 0) {
        const ssize_t n = transfer(fd, bytes, size, static_cast<off_t>(offset));
        if (n < 0 && errno == EINTR) continue;
        if (n == 0) errno = EIO;  // the file ended before the bytes it should hold
        if (n <= 0) return false;
        bytes += n;
        size -= static_cast<std::size_t>(n);
        offset += static_cast<std::uint64_t>(n);
    }
    return true;
}

}  // namespace

bool read_at(std::FILE* file, std::uint64_t offset, char* bytes, std::size_t size) {
    return transfer_at(file, offset, bytes, size, ::pread);
}

bool write_at(std::FILE* file, std::uint64_t offset, const char* bytes, std::size_t size) {
    return transfer_at(file, offset, bytes, size, ::pwrite);
}

bool file_size(std::FILE* file, std::uint64_t& size) {
    struct stat info;
    if (fstat(fileno(file), &info) != 0) return false;
    size = static_cast<std::uint64_t>(info.st_size);
    return true;
}

bool FileWindow::reserve(std::FILE* file, std::uint64_t size, std::uint64_t limit) {
    const int fd = fileno(file);
    if (fd != fd_) release();
    if (size <= file_bytes_) return true;
    if (size > limit) return false;
    // The file grows in steps of 64 KiB, the mapping in steps of 1 MiB; mapped bytes
    // past the file's end are never touched.
    constexpr std::uint64_t grow_step = 64 << 10, map_step = 1 << 20;
    std::uint64_t current = 0;
    if (!file_size(file, current)) return false;
    if (current < size) {
        const std::uint64_t want = std::min(limit, (size + grow_step - 1) / grow_step * grow_step);
        if (const int error = posix_fallocate(fd, static_cast<off_t>(current), static_cast<off_t>(want - current))) {
            errno = error;  // it reports its failure itself, errno untouched
            return false;
        }
        current = want;
    }
    const std::uint64_t usable = std::min(current, limit);
    if (usable > mapped_) {
        const std::uint64_t map_size = (usable + map_step - 1) / map_step * map_step;
        void* p = data_ ? mremap(data_, mapped_, map_size, MREMAP_MAYMOVE)
                        : mmap(nullptr, map_size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
        if (p == MAP_FAILED) return false;
        data_ = static_cast<char*>(p);
        mapped_ = map_size;
    }
    fd_ = fd;
    file_bytes_ = usable;
    return true;
}

void FileWindow::release() {
    if (data_) munmap(data_, mapped_);
    data_ = nullptr;
    mapped_ = file_bytes_ = 0;
    fd_ = -1;
}

PrivateDir::Made PrivateDir::make(const std::string& temp_dir) {
    close_dir();
    std::string path = temp_dir + "kvmerge-XXXXXX";
    // Exactly 0700, whatever the umask.
    const mode_t mask = umask(077);
    const bool made_dir = mkdtemp(path.data()) != nullptr;
    const int err = errno;
    umask(mask);
    errno = err;
    if (!made_dir) return Made::failed;
    path_ = path;
    // Between mkdtemp and this open another user who may write temp_dir can swap the
    // directory for one of their own or a link; neither gets past these checks.
    const int fd = ::open(path_.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT || errno == ELOOP || errno == ENOTDIR) return Made::replaced;
        return Made::failed;
    }
    struct stat info;
    // Only the user (or root) can make a directory that the user owns.
    if (fstat(fd, &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != geteuid() ||
        (info.st_mode & 07777) != 0700) {
        ::close(fd);
        return Made::replaced;
    }
    fd_ = fd;
    return Made::made;
}

namespace {

bool same_file(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

}  // namespace

bool PrivateDir::in_place() const {
    struct stat held, found;
    return fd_ >= 0 && fstat(fd_, &held) == 0 && lstat(path_.c_str(), &found) == 0 && same_file(held, found);
}

std::FILE* PrivateDir::create(const char* name, const char* mode) const {
    const bool update = std::string_view(mode).find('+') != std::string_view::npos;
    const int fd = openat(fd_, name, (update ? O_RDWR : O_WRONLY) | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return nullptr;
    std::FILE* file = fdopen(fd, update ? "w+" : "w");
    if (!file) {
        const int err = errno;
        ::close(fd);
        unlinkat(fd_, name, 0);
        errno = err;
    }
    return file;
}

std::FILE* PrivateDir::reopen(const char* name) const {
    const int fd = openat(fd_, name, O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return nullptr;
    std::FILE* file = fdopen(fd, "r");
    if (!file) {
        const int err = errno;
        ::close(fd);
        errno = err;
    }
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

void remove_if_there(const std::string& path) {
    if (!path.empty()) unlink(path.c_str());
}

namespace {

extern "C" void record_signal(int sig) {
    if (pending_stop_signal == 0) pending_stop_signal = sig;
}

// Every signal whose default action ends the program and that can be caught.
constexpr int interrupt_signals[] = {SIGINT,  SIGQUIT, SIGHUP,    SIGTERM, SIGPIPE, SIGALRM,
                                     SIGUSR1, SIGUSR2, SIGVTALRM, SIGPROF, SIGXCPU};

}  // namespace

void install_interrupt_handlers() {
    for (int sig : interrupt_signals) {
        struct sigaction old {};
        if (sigaction(sig, nullptr, &old) != 0 || old.sa_handler == SIG_IGN) continue;
        struct sigaction action {};
        action.sa_handler = record_signal;
        sigemptyset(&action.sa_mask);
        // No SA_RESTART: a write blocked on a full pipe returns, so the run gets
        // to notice the signal.
        action.sa_flags = 0;
        sigaction(sig, &action, nullptr);
    }
}

bool interrupt_requested() { return stop_pending(); }

void reraise_interrupt() {
    const int sig = pending_stop_signal;
    if (sig == 0) return;
    std::signal(sig, SIG_DFL);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, sig);
    sigprocmask(SIG_UNBLOCK, &set, nullptr);
    raise(sig);
}

namespace {

std::string directory_of(const std::string& path) {
    const auto cut = path.rfind('/');
    if (cut == std::string::npos) return ".";
    if (cut == 0) return "/";
    return path.substr(0, cut);
}

std::string base_of(const std::string& path) {
    const auto cut = path.rfind('/');
    return cut == std::string::npos ? path : path.substr(cut + 1);
}

// The file a path finally names, following symbolic links (the last one may point
// to a file that does not exist yet). Empty when the links go round in a circle.
std::string resolve_links(std::string path) {
    for (int hops = 0; hops < 40; ++hops) {
        struct stat info;
        if (lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return path;
        std::string target(static_cast<std::size_t>(info.st_size > 0 ? info.st_size : 255) + 1, '\0');
        for (;;) {
            const ssize_t n = readlink(path.c_str(), target.data(), target.size());
            if (n < 0) return path;
            if (static_cast<std::size_t>(n) < target.size()) {
                target.resize(static_cast<std::size_t>(n));
                break;
            }
            target.resize(target.size() * 2);
        }
        path = target.starts_with('/') ? target : directory_of(path) + "/" + target;
    }
    return {};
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

void sync_directory(const std::string& dir) {
    // Makes the rename itself durable; the new data is in place either way.
    const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    fsync(fd);
    close(fd);
}

}  // namespace

bool Replacement::open(const std::string& output_path) {
    abandon();
    target_ = resolve_links(output_path);
    if (target_.empty()) {
        errno = ELOOP;
        return false;
    }
    struct stat info;
    if (stat(target_.c_str(), &info) == 0) {
        if (S_ISDIR(info.st_mode)) {
            errno = EISDIR;
            return false;
        }
        if (!S_ISREG(info.st_mode)) {
            // A device or pipe can't be replaced by renaming; it is written as it is.
            in_place_ = true;
            file_ = OpenFile(std::fopen(target_.c_str(), "w"));
            return bool(file_);
        }
        if (faccessat(AT_FDCWD, target_.c_str(), W_OK, AT_EACCESS) != 0) return false;
        mode_ = info.st_mode & 07777;
        owner_ = info.st_uid;
        group_ = info.st_gid;
    } else {
        mode_ = usual_mode();
    }
    const std::string dir = directory_of(target_);
    // An unnamed file leaves nothing behind if the program is killed while writing;
    // it gets its name through /proc at the end, so it needs /proc.
    int fd = access("/proc/self/fd", X_OK) == 0 ? ::open(dir.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600) : -1;
    anonymous_ = fd >= 0;
    if (fd < 0) {
        std::string name = dir + "/." + base_of(target_) + ".XXXXXX";
        fd = mkstemp(name.data());
        if (fd < 0) return false;
        temp_path_ = name;
    }
    file_ = OpenFile(fdopen(fd, "w"));
    if (!file_) {
        const int reason = errno;
        close(fd);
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
    bool ok = std::fflush(file()) == 0 && !std::ferror(file()) && fsync(fd) == 0;
    int reason = ok ? 0 : errno;  // the first failure is the one to report
    if (ok && owner_ >= 0) {
        // Only root may give a file away; anyone else keeps what the system gives.
        if (fchown(fd, static_cast<uid_t>(owner_), static_cast<gid_t>(group_)) != 0) {
            (void)!fchown(fd, static_cast<uid_t>(-1), static_cast<gid_t>(group_));
        }
    }
    // After the owner, since a change of owner may clear set-id bits.
    ok = ok && fchmod(fd, static_cast<mode_t>(mode_)) == 0;
    if (!ok && reason == 0) reason = errno;
    if (ok && anonymous_) {
        // Give the finished file a name beside the target; the name is fresh, so a
        // run that meets another's leftover simply picks another.
        const std::string proc_path = "/proc/self/fd/" + std::to_string(fd);
        const std::string stem = directory_of(target_) + "/." + base_of(target_) + ".";
        ok = false;
        for (int attempt = 0; attempt < 100 && !ok; ++attempt) {
            const std::string name = stem + random_suffix();
            if (linkat(AT_FDCWD, proc_path.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0) {
                temp_path_ = name;
                ok = true;
            } else if (errno != EEXIST) {
                reason = errno;
                break;
            }
        }
    }
    const bool closed = file_.close();
    if (!closed && reason == 0) reason = errno;
    ok = ok && closed && rename(temp_path_.c_str(), target_.c_str()) == 0;
    if (!ok) {
        if (reason == 0) reason = errno;
        abandon();
        errno = reason;
        return false;
    }
    temp_path_.clear();
    sync_directory(directory_of(target_));
    return true;
}

void Replacement::abandon() {
    file_.close();
    if (!in_place_) remove_if_there(temp_path_);
    temp_path_.clear();
    anonymous_ = in_place_ = false;
    owner_ = group_ = -1;
}

}  // namespace kalvio
