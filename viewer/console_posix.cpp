// The pager's terminal: termios, the key wait and the signals that may come during it.
#include "viewer/console_posix.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include "common/ending_signals_posix.h"
#include "common/output_posix.h"

namespace kalvio {

namespace {

constexpr int esc = 0x1b;
// The bytes of one key press arrive together: the rest of a cursor key's sequence
// within about 50 ms of its ESC, the rest of a character typed through an input
// method (several bytes) right after its first byte.
constexpr int sequence_wait_ms = 50;
constexpr int key_gap_ms = 10;
// Bounds the bytes taken as one key, so a flood of input can't hold the prompt.
constexpr std::size_t key_bytes_max = 65536;

volatile std::sig_atomic_t stop_requested = 0;  // Ctrl-Z
volatile std::sig_atomic_t continued = 0;

extern "C" void record_stop(int) { stop_requested = 1; }
extern "C" void record_continue(int) { continued = 1; }

sigset_t signal_set(std::initializer_list<int> signals) {
    sigset_t set;
    sigemptyset(&set);
    for (int sig : signals) sigaddset(&set, sig);
    return set;
}

// Caught while the terminal is in key mode: the ending signals and Ctrl-Z's.
sigset_t caught_set() {
    sigset_t set = ending_signal_set();
    sigaddset(&set, SIGTSTP);
    return set;
}

// While the terminal is in key mode: the caught signals are blocked except inside
// ppoll, recorded by the handler and acted on once ppoll has returned. One that ends
// the program puts the settings back and is raised again, so the terminal is left as
// it was found. Ctrl-Z puts them back and stops the program; when it continues, key
// mode is set again and the prompt is written again on its row.
class KeyMode {
public:
    KeyMode(int fd, std::string_view prompt_again, bool utf8) : fd_(fd), prompt_again_(prompt_again), utf8_(utf8) {
        const sigset_t block = caught_set();
        sigprocmask(SIG_BLOCK, &block, &outer_mask_);
        stop_requested = 0;
        record_ending_signals(&block, outer_actions_);
        struct sigaction catcher {};
        catcher.sa_handler = record_stop;
        catcher.sa_mask = block;
        sigaction(SIGTSTP, nullptr, &outer_stop_);
        // A signal the caller chose to ignore stays ignored.
        if (outer_stop_.sa_handler != SIG_IGN) sigaction(SIGTSTP, &catcher, nullptr);
        installed_ = true;
        enter();
    }
    ~KeyMode() { restore(); }
    KeyMode(const KeyMode&) = delete;
    KeyMode& operator=(const KeyMode&) = delete;

    // Waits up to `timeout_ms` (-1: for ever) for input and reads what is there, at
    // most `size` bytes; 0 on timeout or failure.
    std::size_t read_some(unsigned char* buf, std::size_t size, int timeout_ms) {
        for (;;) {
            pollfd p{fd_, POLLIN, 0};
            const timespec limit{timeout_ms / 1000, (timeout_ms % 1000) * 1000000L};
            const int ready = ppoll(&p, 1, timeout_ms < 0 ? nullptr : &limit, &outer_mask_);
            if (ready < 0 && errno == EINTR) {
                // A signal that ends the program wins over a Ctrl-Z that came with it.
                if (stop_pending()) {
                    end_by_signal();
                } else if (stop_requested) {
                    stop_here();
                }
                continue;
            }
            if (ready <= 0) return 0;
            const ssize_t n = ::read(fd_, buf, size);
            if (n > 0) return static_cast<std::size_t>(n);
            if (n < 0 && errno == EINTR) continue;
            return 0;
        }
    }

private:
    void enter() {
        changed_ = false;
        if (tcgetattr(fd_, &saved_) != 0) return;
        termios raw = saved_;
        raw.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO));
        raw.c_cc[VMIN] = 1;
        raw.c_cc[VTIME] = 0;
        changed_ = tcsetattr(fd_, TCSANOW, &raw) == 0;
    }

    void leave() {
        if (changed_) tcsetattr(fd_, TCSANOW, &saved_);
        changed_ = false;
    }

    void restore() {
        if (!installed_) return;
        installed_ = false;
        leave();
        restore_ending_signals(outer_actions_);
        sigaction(SIGTSTP, &outer_stop_, nullptr);
        sigprocmask(SIG_SETMASK, &outer_mask_, nullptr);
    }

    [[noreturn]] void end_by_signal() {
        const int sig = pending_stop_signal;
        restore();  // unblocks: the signal now meets the disposition the program had
        std::raise(sig);
        _exit(128 + sig);
    }

    // Ctrl-Z: the terminal as it was found while the program is stopped. The settings
    // are read afresh when it continues, as the shell may have changed them meanwhile.
    void stop_here() {
        stop_requested = 0;
        leave();
        struct sigaction ours {}, on_continue {}, outer_continue {};
        sigaction(SIGTSTP, &outer_stop_, &ours);
        on_continue.sa_handler = record_continue;
        on_continue.sa_flags = SA_RESTART;
        sigemptyset(&on_continue.sa_mask);
        sigaction(SIGCONT, &on_continue, &outer_continue);
        continued = 0;
        const sigset_t tstp_only = signal_set({SIGTSTP});
        sigprocmask(SIG_UNBLOCK, &tstp_only, nullptr);
        std::raise(SIGTSTP);  // stops here, unless the system discards it (an orphaned group)
        sigprocmask(SIG_BLOCK, &tstp_only, nullptr);
        sigaction(SIGCONT, &outer_continue, nullptr);
        sigaction(SIGTSTP, &ours, nullptr);
        enter();
        if (continued) write_converted(fd_, prompt_again_, utf8_);
    }

    int fd_;
    std::string_view prompt_again_;
    bool utf8_;
    termios saved_{};
    sigset_t outer_mask_{};
    struct sigaction outer_actions_[ending_signal_count] {};
    struct sigaction outer_stop_ {};
    bool installed_ = false;
    bool changed_ = false;
};

}  // namespace

WindowSize terminal_size() {
    winsize size{};
    const int tty = open("/dev/tty", O_RDONLY | O_NOCTTY | O_CLOEXEC);
    bool known = tty >= 0 && ioctl(tty, TIOCGWINSZ, &size) == 0 && size.ws_row > 0;
    if (tty >= 0) close(tty);
    if (!known) known = ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0;
    if (!known) return {};
    return {size.ws_row, size.ws_col};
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
    shown_.assign(1, '\r');
    shown_.append(bytes.data(), bytes.size());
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
    KeyMode mode(fd, shown_, utf8_);
    unsigned char first;
    if (mode.read_some(&first, 1, -1) == 0) return Console::no_key;
    // Only the first byte is examined; the rest of the key press is dropped so that it
    // can't answer the next prompt.
    unsigned char rest[256];
    std::size_t taken = mode.read_some(rest, sizeof rest, first == esc ? sequence_wait_ms : key_gap_ms);
    const bool more = taken > 0;
    while (taken > 0 && taken < key_bytes_max) {
        const std::size_t n = mode.read_some(rest, sizeof rest, key_gap_ms);
        if (n == 0) break;
        taken += n;
    }
    if (first == esc) return more ? Console::other_key : esc;
    return first;
}

}  // namespace kalvio
