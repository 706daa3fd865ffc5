#include "merge/files_posix.h"

#include "common/stop_signal.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <string_view>
#include <vector>
#include <fcntl.h>
#include <dirent.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <sys/xattr.h>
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

namespace {

bool same_file(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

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

void remove_if_there(const std::string& path) {
    if (!path.empty()) unlink(path.c_str());
}

namespace {

// Set once the output is in place: from then on a signal changes nothing.
volatile std::sig_atomic_t output_placed = 0;

extern "C" void record_signal(int sig) {
    if (pending_stop_signal == 0 && output_placed == 0) pending_stop_signal = sig;
}

// Every signal whose default action ends the program and that can be caught.
constexpr int interrupt_signals[] = {SIGINT,  SIGQUIT, SIGHUP,    SIGTERM, SIGPIPE, SIGALRM,
                                     SIGUSR1, SIGUSR2, SIGVTALRM, SIGPROF, SIGXCPU};

}  // namespace

bool copy_input(std::FILE* from, std::FILE* copy, std::uint64_t limit) {
    std::vector<char> bytes(64 << 10);
    std::uint64_t kept = 0;
    bool after_mark = false;
    for (;;) {
        if (stop_pending()) {
            errno = EINTR;
            return false;
        }
        const std::size_t n = std::fread(bytes.data(), 1, bytes.size(), from);
        if (n > limit - kept) {
            errno = EFBIG;
            return false;
        }
        kept += n;
        if (n > 0 && std::fwrite(bytes.data(), 1, n, copy) != n) return false;
        // Once the verdict on the text is in, nothing more can change it.
        bool settled = false;
        for (std::size_t i = 0; i < n && !settled; ++i) {
            const char c = bytes[i];
            if (after_mark) {
                settled = c != '\r' && c != '\n' && c != '\x1a';
            } else if (c == '\x1a') {
                after_mark = true;
            } else {
                settled = c == '\0';
            }
        }
        if (settled) break;
        if (n < bytes.size()) {
            if (std::ferror(from)) {
                if (errno == 0) errno = EIO;
                return false;
            }
            if (std::feof(from)) break;
        }
    }
    return std::fflush(copy) == 0 && std::fseek(copy, 0, SEEK_SET) == 0;
}

bool names_special_file(const std::string& path) {
    struct stat info;
    return stat(path.c_str(), &info) == 0 && !S_ISREG(info.st_mode) && !S_ISDIR(info.st_mode);
}

bool same_existing_file(const std::string& a, const std::string& b) {
    struct stat info_a, info_b;
    return stat(a.c_str(), &info_a) == 0 && stat(b.c_str(), &info_b) == 0 && same_file(info_a, info_b);
}

DataLock::Held DataLock::hold(const std::string& path, const std::function<void()>& on_wait) {
    release();
    bool told = false;
    for (;;) {
        // Without blocking on a FIFO, which is not held anyway.
        const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        if (fd < 0) return Held::not_regular;
        struct stat held, found;
        if (fstat(fd, &held) != 0 || !S_ISREG(held.st_mode)) {
            ::close(fd);
            return Held::not_regular;
        }
        if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
            if (!told) {
                on_wait();
                told = true;
            }
            // No SA_RESTART: a stop signal ends the wait.
            while (flock(fd, LOCK_EX) != 0) {
                if (errno != EINTR || stop_pending()) {
                    ::close(fd);
                    return Held::stopped;
                }
            }
        }
        // The run before may have put a new file in place meanwhile: that is the one.
        if (stat(path.c_str(), &found) == 0 && same_file(held, found)) {
            fd_ = fd;
            return Held::held;
        }
        ::close(fd);
        if (stop_pending()) return Held::stopped;
    }
}

std::FILE* DataLock::reader() const {
    // The lock's descriptor is never read, so sharing its offset costs nothing.
    const int fd = fd_ >= 0 ? fcntl(fd_, F_DUPFD_CLOEXEC, 0) : -1;
    if (fd < 0) return nullptr;
    std::FILE* file = fdopen(fd, "r");
    if (!file) {
        const int err = errno;
        ::close(fd);
        errno = err;
    }
    return file;
}

void DataLock::release() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

void ignore_interrupts_from_now() {
    output_placed = 1;
    pending_stop_signal = 0;
}

void heed_interrupts() { output_placed = 0; }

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

// The steps of a path, without empty ones and ".".
std::vector<std::string> steps_of(const std::string& path) {
    std::vector<std::string> steps;
    std::size_t at = 0;
    while (at <= path.size()) {
        std::size_t cut = path.find('/', at);
        if (cut == std::string::npos) cut = path.size();
        std::string step = path.substr(at, cut - at);
        if (!step.empty() && step != ".") steps.push_back(std::move(step));
        at = cut + 1;
    }
    return steps;
}

std::string link_text(int dir_fd, const std::string& name, std::size_t size_hint) {
    std::string text(size_hint + 1, '\0');
    for (;;) {
        const ssize_t n = readlinkat(dir_fd, name.c_str(), text.data(), text.size());
        if (n < 0) return {};
        if (static_cast<std::size_t>(n) < text.size()) {
            text.resize(static_cast<std::size_t>(n));
            return text;
        }
        text.resize(text.size() * 2);
    }
}

// The kernel's protection of links in sticky folders (fs.protected_symlinks): a
// link in a sticky world-writable folder is followed only for its owner, or when
// the folder's owner owns it too.
bool may_follow(const struct stat& link, const struct stat& folder) {
    const bool shared = (folder.st_mode & S_ISVTX) && (folder.st_mode & S_IWOTH);
    return !shared || link.st_uid == geteuid() || link.st_uid == folder.st_uid;
}

constexpr int path_only = O_PATH | O_DIRECTORY | O_CLOEXEC;

// Walks `path` one step at a time, each symbolic link followed by its text from
// the folder that holds it, never by the kernel, so every link on the way is
// looked at. Gives the final folder (a descriptor of its own) and the last step's
// name there, which need not exist yet. -1 on failure (errno set); `refused` when
// a link broke the rule of may_follow.
int walk_to(const std::string& path, std::string& name, bool& refused) {
    refused = false;
    std::vector<std::string> ahead = steps_of(path);
    std::reverse(ahead.begin(), ahead.end());
    int dir = ::open(path.starts_with('/') ? "/" : ".", path_only);
    int hops = 0;
    auto fail = [&dir](int reason) {
        if (dir >= 0) ::close(dir);
        errno = reason;
        return -1;
    };
    while (dir >= 0 && !ahead.empty()) {
        std::string step = std::move(ahead.back());
        ahead.pop_back();
        const bool last = ahead.empty();
        struct stat info;
        if (step != ".." && fstatat(dir, step.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
            if (errno == ENOENT && last) {
                name = step;
                return dir;
            }
            return fail(errno);
        }
        if (step != ".." && S_ISLNK(info.st_mode)) {
            struct stat folder;
            if (fstat(dir, &folder) != 0) return fail(errno);
            if (!may_follow(info, folder)) {
                refused = true;
                return fail(EACCES);
            }
            if (++hops > 40) return fail(ELOOP);
            const std::string text = link_text(dir, step, static_cast<std::size_t>(info.st_size));
            if (text.empty()) return fail(ENOENT);
            const std::vector<std::string> more = steps_of(text);
            if (more.empty() && last) return fail(EISDIR);  // a link to a folder ("/", ".")
            ahead.insert(ahead.end(), more.rbegin(), more.rend());
            if (text.starts_with('/')) {
                ::close(dir);
                dir = ::open("/", path_only);
            }
            continue;
        }
        if (last && step != "..") {
            name = step;
            return dir;
        }
        if (step != ".." && !S_ISDIR(info.st_mode)) return fail(ENOTDIR);
        // O_NOFOLLOW: a link put in its place since is never followed.
        const int next = openat(dir, step.c_str(), path_only | O_NOFOLLOW);
        if (next < 0) return fail(errno);
        ::close(dir);
        dir = next;
        if (last) return fail(EISDIR);
    }
    return fail(dir < 0 ? errno : EISDIR);
}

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
            file_ = OpenFile(fdopen(fd, "w"));
            if (!file_) {
                const int reason = errno;
                ::close(fd);
                errno = reason;
            }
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
    file_ = OpenFile(fdopen(fd, "w"));
    if (!file_) {
        const int reason = errno;
        ::close(fd);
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
    ignore_interrupts_from_now();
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
