// What kvnotify asks of the system while it waits: the wall clock, the signals that
// end it, the data file's stamp, and the commands it runs.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <ctime>
#include <optional>
#include <string>
#include <vector>

namespace kalvio::notify {

struct WallTime {
    std::time_t seconds = 0;
    long nanoseconds = 0;
};

// CLOCK_REALTIME: what the user's clock says, steps and all.
WallTime wall_time_now();

// Milliseconds of CLOCK_MONOTONIC, which no setting of the clock moves: for how
// long a command has run.
std::int64_t steady_milliseconds();

// The signals that end a program (common/ending_signals_posix.h), and the end of a
// command (SIGCHLD), taken through one descriptor instead of handlers; SIGPIPE
// ignored instead, so a closed output is a failed write. The signals are blocked from open() on; a command starts with them unblocked.
class Signals {
public:
    Signals() = default;
    Signals(const Signals&) = delete;
    Signals& operator=(const Signals&) = delete;
    ~Signals();

    bool open();  // false, errno telling why, when it can't be set up

    struct Taken {
        bool stop = false;          // a signal that ends the run came
        bool command_ended = false;  // some command may have ended
    };
    // Waits at most `timeout_ms` for a signal; what came.
    Taken wait(int timeout_ms);

private:
    int fd_ = -1;
};

// What a change of the file at a path changes: which file the path names, and its
// size and times. A path that names nothing has `error` set.
struct PathStamp {
    int error = 0;
    std::uint64_t device = 0, inode = 0;
    std::int64_t size = 0;
    std::int64_t modified_sec = 0, modified_nsec = 0, changed_sec = 0, changed_nsec = 0;
    bool operator==(const PathStamp&) const = default;
};
PathStamp path_stamp(const std::string& path);

// The executable file that `name` names: itself when it holds a '/', else the first
// one found in the folders of `search_path` (PATH; the system's default when unset).
std::optional<std::string> find_program(const std::string& name, const std::optional<std::string>& search_path);

// Starts `program` with `args` (args[0] is its name) in a process group of its own,
// standard input on /dev/null, signals as a new program has them. Never through a
// shell: a file that is no program fails with ENOEXEC. The process id, or the errno
// of why it did not start.
struct Started {
    pid_t pid = -1;
    int error = 0;
};
Started start_command(const std::string& program, const std::vector<std::string>& args);

// The wait status of `pid` when it has ended (and it is reaped), else nothing.
std::optional<int> command_status(pid_t pid);

// Sends `signal` to the command's process group.
void signal_command(pid_t pid, int signal);

// What a wait status says: exit status, or the signal that ended it (-1: none).
int exit_status_of(int wait_status);
int signal_of(int wait_status);

}  // namespace kalvio::notify
