#include "merge/first_data_file_posix.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kalvio {

bool nothing_at(const std::string& path) {
    struct stat st;
    return lstat(path.c_str(), &st) != 0 && errno == ENOENT;
}

bool exists_at(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0;
}

bool make_first_data_file(const std::string& path, FirstDataFile& made) {
    made = FirstDataFile{};
    // The missing folders, from the innermost out to the first one that is there.
    std::vector<std::string> missing;
    for (std::string dir = path.substr(0, path.find_last_of('/')); !dir.empty();
         dir = dir.substr(0, dir.find_last_of('/'))) {
        struct stat st;
        if (stat(dir.c_str(), &st) == 0) break;
        if (errno != ENOENT) return false;
        missing.push_back(dir);
        if (dir.find('/') == std::string::npos) break;
    }
    for (auto dir = missing.rbegin(); dir != missing.rend(); ++dir) {
        if (mkdir(dir->c_str(), 0700) != 0) {
            if (errno == EEXIST) continue;  // made by another run meanwhile
            const int reason = errno;
            remove_first_data_file(path, made);
            errno = reason;
            return false;
        }
        // Private whatever the umask says.
        chmod(dir->c_str(), 0700);
        made.folders.insert(made.folders.begin(), *dir);
    }
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0) {
        if (errno == EEXIST) return true;
        const int reason = errno;
        remove_first_data_file(path, made);
        errno = reason;
        return false;
    }
    struct stat st;
    if (fstat(fd, &st) == 0) {
        made.made = true;
        made.device = st.st_dev;
        made.inode = st.st_ino;
    }
    close(fd);
    return true;
}

void remove_first_data_file(const std::string& path, const FirstDataFile& made) {
    struct stat st;
    if (made.made && lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_dev == made.device &&
        st.st_ino == made.inode && st.st_size == 0) {
        unlink(path.c_str());
    }
    // Only folders left empty go.
    for (const std::string& dir : made.folders) rmdir(dir.c_str());
}

}  // namespace kalvio
