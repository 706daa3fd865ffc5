#include "merge/link_walk_posix.h"

#include <algorithm>
#include <cerrno>
#include <vector>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kalvio {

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

}  // namespace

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

}  // namespace kalvio
