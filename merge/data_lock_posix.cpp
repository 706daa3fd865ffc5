#include "merge/data_lock_posix.h"

#include "common/stop_signal.h"
#include "merge/files_posix.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kalvio {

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
    return fd < 0 ? nullptr : stream_on(fd, "r");
}

void DataLock::release() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

}  // namespace kalvio
