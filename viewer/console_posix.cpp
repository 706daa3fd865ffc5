// The pager's terminal: termios, the key wait and the signals that may end it.
#include "viewer/console_posix.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include "common/output_posix.h"

namespace kalvio {

namespace {

constexpr int esc = 0x1b;
// A cursor or function key sends the rest of its sequence right after the ESC.
constexpr int sequence_wait_ms = 50;
constexpr int sequence_gap_ms = 10;
constexpr int sequence_max = 64;
constexpr int ended_by[] = {SIGINT, SIGQUIT, SIGHUP, SIGTERM};

volatile std::sig_atomic_t pending_signal = 0;

extern "C" void record_signal(int sig) { pending_signal = sig; }

// While the terminal is in key mode: the signals that end the program are blocked
// except inside ppoll, recorded by the handler, and re-raised once the settings
// are back, so Ctrl-C, a hang-up or a kill leave the terminal as it was found.
class KeyMode {
public:
    explicit KeyMode(int fd) : fd_(fd) {
        sigset_t block;
        sigemptyset(&block);
        for (int sig : ended_by) sigaddset(&block, sig);
        sigprocmask(SIG_BLOCK, &block, &outer_mask_);
        pending_signal = 0;
        for (std::size_t i = 0; i < std::size(ended_by); ++i) {
            struct sigaction catcher {};
            catcher.sa_handler = record_signal;
            sigemptyset(&catcher.sa_mask);
            sigaction(ended_by[i], nullptr, &outer_actions_[i]);
            // A signal the caller chose to ignore stays ignored.
            if (outer_actions_[i].sa_handler != SIG_IGN) sigaction(ended_by[i], &catcher, nullptr);
        }
        installed_ = true;
        if (tcgetattr(fd_, &saved_) != 0) return;
        termios raw = saved_;
        raw.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO));
        raw.c_cc[VMIN] = 1;
        raw.c_cc[VTIME] = 0;
        changed_ = tcsetattr(fd_, TCSANOW, &raw) == 0;
    }
    ~KeyMode() { restore(); }
    KeyMode(const KeyMode&) = delete;
    KeyMode& operator=(const KeyMode&) = delete;

    // Waits up to `timeout_ms` (-1: for ever) for a byte and reads it; -1 on
    // timeout or failure. A signal of ended_by puts everything back and re-raises it.
    int read_byte(int timeout_ms) {
        for (;;) {
            pollfd p{fd_, POLLIN, 0};
            const timespec limit{timeout_ms / 1000, (timeout_ms % 1000) * 1000000L};
            const int ready = ppoll(&p, 1, timeout_ms < 0 ? nullptr : &limit, &outer_mask_);
            if (ready < 0 && errno == EINTR) {
                if (pending_signal) end_by_signal();
                continue;
            }
            if (ready <= 0) return -1;
            unsigned char byte;
            const ssize_t n = ::read(fd_, &byte, 1);
            if (n == 1) return byte;
            if (n < 0 && errno == EINTR) continue;
            return -1;
        }
    }

private:
    void restore() {
        if (!installed_) return;
        installed_ = false;
        if (changed_) tcsetattr(fd_, TCSANOW, &saved_);
        for (std::size_t i = 0; i < std::size(ended_by); ++i) sigaction(ended_by[i], &outer_actions_[i], nullptr);
        sigprocmask(SIG_SETMASK, &outer_mask_, nullptr);
    }

    [[noreturn]] void end_by_signal() {
        const int sig = pending_signal;
        restore();  // unblocks: the signal now meets the disposition the program had
        std::raise(sig);
        _exit(128 + sig);
    }

    int fd_;
    termios saved_{};
    sigset_t outer_mask_{};
    struct sigaction outer_actions_[std::size(ended_by)] {};
    bool installed_ = false;
    bool changed_ = false;
};

}  // namespace

int terminal_rows() {
    winsize size{};
    const int tty = open("/dev/tty", O_RDONLY | O_NOCTTY | O_CLOEXEC);
    const bool known = tty >= 0 && ioctl(tty, TIOCGWINSZ, &size) == 0 && size.ws_row > 0;
    if (tty >= 0) close(tty);
    if (known) return size.ws_row;
    return ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 ? size.ws_row : 0;
}

bool stdout_is_terminal() { return isatty(STDOUT_FILENO) == 1; }

PosixConsole::~PosixConsole() {
    if (tty_fd_ >= 0) close(tty_fd_);
}

int PosixConsole::terminal() {
    if (!opened_) {
        opened_ = true;
        tty_fd_ = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
    }
    return tty_fd_;
}

void PosixConsole::write(std::string_view bytes) {
    const int fd = terminal();
    write_converted(fd >= 0 ? fd : STDERR_FILENO, bytes, utf8_);
}

int PosixConsole::read_key() {
    const int fd = terminal();
    if (fd < 0) {
        // Without a terminal every byte of standard input is one key.
        for (;;) {
            unsigned char byte;
            const ssize_t n = ::read(STDIN_FILENO, &byte, 1);
            if (n == 1) return byte;
            if (n < 0 && errno == EINTR) continue;
            return Console::no_key;
        }
    }
    KeyMode mode(fd);
    const int key = mode.read_byte(-1);
    if (key < 0) return Console::no_key;
    if (key != esc) return key;
    if (mode.read_byte(sequence_wait_ms) < 0) return esc;
    // The rest of a key's sequence is dropped so that it can't answer the next prompt.
    for (int dropped = 0; dropped < sequence_max && mode.read_byte(sequence_gap_ms) >= 0; ++dropped) {
    }
    return Console::other_key;
}

}  // namespace kalvio
