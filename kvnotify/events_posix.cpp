#include "kvnotify/events_posix.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/signalfd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "common/ending_signals_posix.h"

extern char** environ;

namespace kalvio::notify {

namespace {

// The ending signals but SIGPIPE, which is ignored, and the end of a command.
sigset_t taken_signals() {
    sigset_t set = ending_signal_set();
    sigdelset(&set, SIGPIPE);
    sigaddset(&set, SIGCHLD);
    return set;
}

bool is_executable_file(const std::string& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(path.c_str(), X_OK) == 0;
}

}  // namespace

WallTime wall_time_now() {
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    return {ts.tv_sec, ts.tv_nsec};
}

std::int64_t steady_milliseconds() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<std::int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

Signals::~Signals() {
    if (fd_ >= 0) close(fd_);
}

bool Signals::open() {
    std::signal(SIGPIPE, SIG_IGN);
    const sigset_t set = taken_signals();
    if (sigprocmask(SIG_BLOCK, &set, nullptr) != 0) return false;
    fd_ = signalfd(-1, &set, SFD_CLOEXEC | SFD_NONBLOCK);
    return fd_ >= 0;
}

Signals::Taken Signals::wait(int timeout_ms) {
    Taken taken;
    pollfd p{fd_, POLLIN, 0};
    if (poll(&p, 1, timeout_ms) <= 0) return taken;
    signalfd_siginfo info{};
    while (read(fd_, &info, sizeof info) == static_cast<ssize_t>(sizeof info)) {
        if (info.ssi_signo == SIGCHLD) {
            taken.command_ended = true;
        } else {
            taken.stop = true;
        }
    }
    return taken;
}

PathStamp path_stamp(const std::string& path) {
    PathStamp stamp;
    struct stat st {};
    if (stat(path.c_str(), &st) != 0) {
        stamp.error = errno;
        return stamp;
    }
    stamp.device = st.st_dev;
    stamp.inode = st.st_ino;
    stamp.size = st.st_size;
    stamp.modified_sec = st.st_mtim.tv_sec;
    stamp.modified_nsec = st.st_mtim.tv_nsec;
    stamp.changed_sec = st.st_ctim.tv_sec;
    stamp.changed_nsec = st.st_ctim.tv_nsec;
    return stamp;
}

std::optional<std::string> find_program(const std::string& name, const std::optional<std::string>& search_path) {
    if (name.empty()) return std::nullopt;
    if (name.find('/') != std::string::npos) return name;
    std::string folders;
    if (search_path) {
        folders = *search_path;
    } else {
        folders.resize(confstr(_CS_PATH, nullptr, 0));
        confstr(_CS_PATH, folders.data(), folders.size());
        folders.resize(folders.find('\0'));
    }
    for (std::size_t begin = 0; begin <= folders.size();) {
        std::size_t end = folders.find(':', begin);
        if (end == std::string::npos) end = folders.size();
        // An empty entry is the current folder, as the shell takes it.
        std::string candidate = end == begin ? "." : folders.substr(begin, end - begin);
        candidate += '/';
        candidate += name;
        if (is_executable_file(candidate)) return candidate;
        begin = end + 1;
    }
    return std::nullopt;
}

Started start_command(const std::string& program, const std::vector<std::string>& args) {
    Started started;
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attr;
    posix_spawn_file_actions_init(&actions);
    posix_spawnattr_init(&attr);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    sigset_t none;
    sigemptyset(&none);
    sigset_t defaults = taken_signals();
    for (int s : {SIGPIPE, SIGXFSZ}) sigaddset(&defaults, s);
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setsigdefault(&attr, &defaults);
    posix_spawnattr_setpgroup(&attr, 0);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETPGROUP);
    pid_t pid = -1;
    // posix_spawn, unlike execvp, never hands a file that is no program to a shell.
    const int error = posix_spawn(&pid, program.c_str(), &actions, &attr, argv.data(), environ);
    posix_spawnattr_destroy(&attr);
    posix_spawn_file_actions_destroy(&actions);
    if (error != 0) {
        started.error = error;
    } else {
        started.pid = pid;
    }
    return started;
}

std::optional<int> command_status(pid_t pid) {
    int status = 0;
    const pid_t got = waitpid(pid, &status, WNOHANG);
    if (got == pid) return status;
    if (got < 0 && errno == ECHILD) return 0;  // reaped already: nothing to wait for
    return std::nullopt;
}

void signal_command(pid_t pid, int signal) { kill(-pid, signal); }

int exit_status_of(int wait_status) { return WIFEXITED(wait_status) ? WEXITSTATUS(wait_status) : -1; }
int signal_of(int wait_status) { return WIFSIGNALED(wait_status) ? WTERMSIG(wait_status) : -1; }

}  // namespace kalvio::notify
