// The pager's console for real: kalvio in a pseudo-terminal, the console object on
// a terminal of its own, and the fallback without a terminal.
#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <poll.h>
#include <pty.h>
#include <string>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>
#include <vector>

#include "common/version.h"
#include "util/clock.h"
#include "util/run_program.h"
#include "util/text.h"
#include "viewer/console_posix.h"

using namespace kalvio::testing;

namespace {

// Generous: a loaded machine must not turn a slow run into a failure.
constexpr double patience_seconds = 20;

const std::string banner = "ぽこのカルビオ Kalvio Version " KALVIO_VERSION;
const std::string title = "\x1b[33m==== \x1b[39m" + banner + "\x1b[33m " + std::string(39, '=') + "\x1b[m";
const std::string prompt = "\x1b[35;7m キーをおしてね☆ \x1b[m";
const std::string erase = "\r                  \r";
const std::string abort_line = "\x1b[33m中止しちゃいます。\x1b[m";
const std::string failure_line = "none.dat が開けないよぉ。（ファイルがありません）";

std::size_t count_of(const std::string& haystack, const std::string& needle) {
    std::size_t n = 0;
    for (auto at = haystack.find(needle); at != std::string::npos; at = haystack.find(needle, at + 1)) ++n;
    return n;
}

bool same_settings(const termios& a, const termios& b) {
    return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
           a.c_lflag == b.c_lflag && std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0;
}

// A child process whose controlling terminal is a fresh pseudo-terminal. The test
// keeps the terminal's own side open, so its settings can be read after the child
// has gone.
class PtyChild {
public:
    explicit PtyChild(const std::function<void()>& body, unsigned short rows = 24) {
        winsize size{rows, 80, 0, 0};
        if (openpty(&master_, &terminal_, nullptr, nullptr, &size) != 0) throw std::runtime_error("openpty");
        tcgetattr(terminal_, &before_);
        pid_ = fork();
        if (pid_ == 0) {
            close(master_);
            setsid();
            ioctl(terminal_, TIOCSCTTY, 0);
            dup2(terminal_, 0);
            dup2(terminal_, 1);
            dup2(terminal_, 2);
            if (terminal_ > 2) close(terminal_);
            body();
            _exit(0);
        }
    }
    ~PtyChild() {
        if (pid_ > 0 && !reaped_) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        close(master_);
        close(terminal_);
    }

    pid_t pid() const { return pid_; }
    // The terminal's foreground process group, as the terminal driver signals it.
    pid_t foreground_group() const { return tcgetpgrp(master_); }
    const std::string& output() const { return output_; }
    const termios& settings_before() const { return before_; }
    termios settings_now() const {
        termios now{};
        tcgetattr(terminal_, &now);
        return now;
    }

    // Reads what the child writes until `needle` has appeared `times` times.
    bool read_until(const std::string& needle, std::size_t times = 1) {
        const Deadline give_up(patience_seconds);
        while (count_of(output_, needle) < times) {
            if (give_up.passed()) return false;
            read_some(100);
        }
        return true;
    }

    // Waits until the child's terminal reads keys without echo, one at a time.
    bool wait_for_key_mode() {
        const Deadline give_up(patience_seconds);
        for (;;) {
            const termios now = settings_now();
            if (!(now.c_lflag & ICANON) && !(now.c_lflag & ECHO)) return true;
            if (give_up.passed()) return false;
            read_some(5);
        }
    }

    void send(const std::string& bytes) { ASSERT_EQ(write(master_, bytes.data(), bytes.size()), ssize_t(bytes.size())); }

    // Waits for the child to end, reading what it still writes; its wait status.
    int finish() {
        const Deadline give_up(patience_seconds);
        int status = 0;
        while (waitpid(pid_, &status, WNOHANG) == 0) {
            if (give_up.passed()) return -1;
            read_some(20);
        }
        reaped_ = true;
        while (read_some(50)) {
        }
        return status;
    }

private:
    bool read_some(int timeout_ms) {
        pollfd p{master_, POLLIN, 0};
        if (poll(&p, 1, timeout_ms) <= 0 || !(p.revents & POLLIN)) return false;
        char buf[4096];
        const ssize_t n = read(master_, buf, sizeof buf);
        if (n <= 0) return false;
        output_.append(buf, static_cast<std::size_t>(n));
        return true;
    }

    int master_ = -1, terminal_ = -1;
    pid_t pid_ = -1;
    bool reaped_ = false;
    termios before_{};
    std::string output_;
};

// kalvio in `dir` with these arguments and this whole environment.
std::function<void()> kalvio_with(const std::string& dir, const std::vector<std::string>& args,
                                  const std::vector<std::string>& env = {"LC_ALL=C", "TZ=JST-9"}) {
    return [dir, args, env] {
        if (chdir(dir.c_str()) != 0) _exit(126);
        const std::string program = kalvio_binary();
        std::vector<char*> argv = {const_cast<char*>(program.c_str())};
        for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        const std::vector<std::string> whole = with_test_today(env);
        std::vector<char*> envp;
        for (const auto& e : whole) envp.push_back(const_cast<char*>(e.c_str()));
        envp.push_back(nullptr);
        execve(program.c_str(), argv.data(), envp.data());
        _exit(127);
    };
}

// kalvio with a page of one line, so the title line brings the prompt; its data
// file is missing, so a listing that goes on ends with the open failure.
std::function<void()> kalvio_paging_at_title(const std::string& dir, const char* locale = "LC_ALL=C") {
    return kalvio_with(dir, {"-m1", "none.dat"}, {locale, "TZ=JST-9"});
}

// The same run as a job of a shell with job control: in a process group of its own,
// in the terminal's foreground, its parent in the session waiting for it (so the
// group is not orphaned and a stop signal really stops it). The parent ends as the
// job ended.
std::function<void()> kalvio_job_paging_at_title(const std::string& dir) {
    return [dir] {
        const pid_t job = fork();
        if (job == 0) {
            signal(SIGTTOU, SIG_IGN);
            setpgid(0, 0);
            tcsetpgrp(0, getpid());
            signal(SIGTTOU, SIG_DFL);
            kalvio_paging_at_title(dir)();
        }
        int status = 0;
        while (waitpid(job, &status, 0) < 0 && errno == EINTR) {
        }
        _exit(WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status));
    };
}

// Waits until process `pid` is stopped (or, with `stopped` false, no longer is).
bool wait_for_stopped(pid_t pid, bool stopped) {
    const Deadline give_up(patience_seconds);
    const std::string path = "/proc/" + std::to_string(pid) + "/stat";
    for (;;) {
        std::string stat;
        if (FILE* f = std::fopen(path.c_str(), "r")) {
            char buf[512];
            stat.assign(buf, std::fread(buf, 1, sizeof buf, f));
            std::fclose(f);
        }
        const auto paren = stat.rfind(')');
        if (paren != std::string::npos && paren + 2 < stat.size() && (stat[paren + 2] == 'T') == stopped) return true;
        if (give_up.passed()) return false;
        usleep(2000);
    }
}

}  // namespace

TEST(TerminalPager, KeysAtThePrompt) {
    struct Case { const char* name; std::string key; bool ends; };
    const Case cases[] = {
        {"q", "q", true},
        {"Q", "Q", true},
        {"lone ESC", "\x1b", true},
        {"space", " ", false},
        {"Enter", "\r", false},
        {"x", "x", false},
        {"cursor up", "\x1b[A", false},
        {"F5", "\x1b[15~", false},
    };
    ScratchDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PtyChild child(kalvio_paging_at_title(dir.path()));
        ASSERT_TRUE(child.read_until(prompt)) << child.output();
        // The title line is on the screen before the prompt, and nothing else.
        EXPECT_EQ(child.output(), title + "\r\n" + prompt);
        ASSERT_TRUE(child.wait_for_key_mode());
        child.send(c.key);
        const int status = child.finish();
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 1);
        // Nothing echoed; the prompt row blanked and used by the next line.
        EXPECT_EQ(child.output(), title + "\r\n" + prompt + erase + (c.ends ? abort_line : failure_line) + "\r\n");
        EXPECT_TRUE(same_settings(child.settings_now(), child.settings_before()));
    }
}

TEST(TerminalPager, PagesOfAListing) {
    ScratchDir dir;
    std::string schedule = "@Aweekly\r\n";
    for (const char* day : {"日", "月", "火", "水", "木", "金", "土"}) {
        for (int i = 1; i <= 5; ++i) schedule += std::string("*") + day + "/,entry " + std::to_string(i) + "\r\n";
    }
    dir.write("week.dat", schedule);
    PtyChild child(kalvio_with(dir.path(), {"-m5", "week.dat"}));
    // A key press of several bytes answers one prompt: a cursor key's sequence, a
    // character typed through an input method (UTF-8 or Shift-JIS), the full-width
    // space. Were the rest left over, it would answer the next prompts, and the 'q'
    // would meet a later one.
    const std::string keys[] = {" ", "\x1b[A", utf8(u8"あ"), utf8(u8"\u3000"), "\x82\xa0", "q"};
    for (std::size_t i = 0; i < std::size(keys); ++i) {
        ASSERT_TRUE(child.read_until(prompt, i + 1)) << child.output();
        ASSERT_TRUE(child.wait_for_key_mode());
        ASSERT_EQ(count_of(child.output(), prompt), i + 1);
        child.send(keys[i]);
    }
    const int status = child.finish();
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1);
    EXPECT_EQ(count_of(child.output(), prompt), std::size(keys));
    EXPECT_EQ(count_of(child.output(), prompt + erase), std::size(keys));
    EXPECT_TRUE(child.output().ends_with(erase + abort_line + "\r\n")) << child.output();
    // Five lines between prompts: the title line and four of the first day.
    const auto first = child.output().find(prompt);
    EXPECT_EQ(count_of(child.output().substr(0, first), "\r\n"), 5u);
    EXPECT_TRUE(same_settings(child.settings_now(), child.settings_before()));
}

TEST(TerminalPager, SignalsAtThePromptLeaveTheTerminalAsItWas) {
    struct Case { const char* name; int signal; std::string typed; };
    const Case cases[] = {
        {"Ctrl-C typed", SIGINT, "\x03"},
        {"SIGTERM", SIGTERM, ""},
        {"SIGHUP", SIGHUP, ""},
        {"SIGINT", SIGINT, ""},
        {"Ctrl-\\ typed", SIGQUIT, "\x1c"},
        {"SIGPIPE", SIGPIPE, ""},
        {"SIGALRM", SIGALRM, ""},
        {"SIGUSR1", SIGUSR1, ""},
        {"SIGUSR2", SIGUSR2, ""},
        {"SIGVTALRM", SIGVTALRM, ""},
        {"SIGPROF", SIGPROF, ""},
        {"SIGXCPU", SIGXCPU, ""},
    };
    ScratchDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PtyChild child(kalvio_paging_at_title(dir.path()));
        ASSERT_TRUE(child.read_until(prompt));
        ASSERT_TRUE(child.wait_for_key_mode());
        if (c.typed.empty()) {
            kill(child.pid(), c.signal);
        } else {
            child.send(c.typed);
        }
        const int status = child.finish();
        ASSERT_TRUE(WIFSIGNALED(status)) << status;
        EXPECT_EQ(WTERMSIG(status), c.signal);
        EXPECT_TRUE(same_settings(child.settings_now(), child.settings_before()));
    }
}

// Ctrl-Z at the prompt: the program stops with the terminal as it was found; when it
// continues, the terminal is in key mode again, the prompt is written again on its
// row, and one key goes on with the listing.
TEST(TerminalPager, StoppedAndContinuedAtThePrompt) {
    struct Case { const char* name; std::string typed; };
    const Case cases[] = {
        {"Ctrl-Z typed", "\x1a"},
        {"SIGTSTP to the process group", ""},
    };
    ScratchDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PtyChild child(kalvio_job_paging_at_title(dir.path()));
        ASSERT_TRUE(child.read_until(prompt)) << child.output();
        ASSERT_TRUE(child.wait_for_key_mode());
        const pid_t job = child.foreground_group();
        ASSERT_GT(job, 0);
        ASSERT_NE(job, child.pid());
        if (c.typed.empty()) {
            kill(-job, SIGTSTP);
        } else {
            child.send(c.typed);
        }
        ASSERT_TRUE(wait_for_stopped(job, true));
        EXPECT_TRUE(same_settings(child.settings_now(), child.settings_before()));
        kill(-job, SIGCONT);
        ASSERT_TRUE(wait_for_stopped(job, false));
        ASSERT_TRUE(child.wait_for_key_mode());
        ASSERT_TRUE(child.read_until(prompt, 2)) << child.output();
        EXPECT_EQ(child.output(), title + "\r\n" + prompt + "\r" + prompt);
        child.send(" ");
        const int status = child.finish();
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 1);
        EXPECT_EQ(child.output(), title + "\r\n" + prompt + "\r" + prompt + erase + failure_line + "\r\n");
        EXPECT_TRUE(same_settings(child.settings_now(), child.settings_before()));
    }
}

TEST(TerminalPager, PromptAndTitleInAUtf8Locale) {
    ScratchDir dir;
    PtyChild child(kalvio_paging_at_title(dir.path(), "LC_ALL=C.UTF-8"));
    const std::string utf8_prompt = utf8(u8"\x1b[35;7m キーをおしてね☆ \x1b[m");
    ASSERT_TRUE(child.read_until(utf8_prompt)) << child.output();
    EXPECT_EQ(child.output(),
              utf8(u8"\x1b[33m==== \x1b[39mぽこのカルビオ Kalvio Version " KALVIO_VERSION "\x1b[33m ") + std::string(39, '=') +
                  "\x1b[m\r\n" + utf8_prompt);
    ASSERT_TRUE(child.wait_for_key_mode());
    child.send("q");
    child.finish();
    EXPECT_TRUE(child.output().ends_with(utf8(u8"\x1b[33m中止しちゃいます。\x1b[m\r\n"))) << child.output();
}

namespace {

// Reads keys through the console object on a terminal of the child's own and
// reports each over a pipe, as a decimal number per line.
struct KeyReport {
    int pipe_fds[2];
    KeyReport() { if (pipe(pipe_fds) != 0) throw std::runtime_error("pipe"); }
    ~KeyReport() { close(pipe_fds[0]); close(pipe_fds[1]); }
    std::function<void()> reader(int keys) {
        return [this, keys] {
            kalvio::PosixConsole console(false);
            for (int i = 0; i < keys; ++i) {
                const std::string line = std::to_string(console.read_key()) + "\n";
                if (write(pipe_fds[1], line.data(), line.size()) < 0) _exit(1);
            }
        };
    }
    int next_key() {
        std::string line;
        char ch;
        pollfd p{pipe_fds[0], POLLIN, 0};
        while (poll(&p, 1, 20000) > 0 && read(pipe_fds[0], &ch, 1) == 1 && ch != '\n') line += ch;
        return line.empty() ? -999 : std::stoi(line);
    }
};

}  // namespace

TEST(TerminalConsole, EscapeSequencesAreOneKeyAndLeaveNothingBehind) {
    struct Case { const char* name; std::string first; int first_key; };
    const Case cases[] = {
        {"cursor up", "\x1b[A", kalvio::Console::other_key},
        {"function key", "\x1b[15~", kalvio::Console::other_key},
        {"lone ESC", "\x1b", 0x1b},
        {"plain key", "a", 'a'},
        {"byte above 7Fh", "\x82", 0x82},
        {"UTF-8 character", utf8(u8"あ"), 0xe3},
        {"full-width space", utf8(u8"\u3000"), 0xe3},
        {"Shift-JIS character", "\x82\xa0", 0x82},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        KeyReport report;
        PtyChild child(report.reader(2));
        ASSERT_TRUE(child.wait_for_key_mode());
        child.send(c.first);
        EXPECT_EQ(report.next_key(), c.first_key);
        ASSERT_TRUE(child.wait_for_key_mode());
        child.send("x");
        EXPECT_EQ(report.next_key(), 'x');
        EXPECT_EQ(WEXITSTATUS(child.finish()), 0);
        EXPECT_TRUE(same_settings(child.settings_now(), child.settings_before()));
        EXPECT_EQ(child.output(), "");  // no echo
    }
}

namespace {

struct Unattached {
    std::string out;  // what the terminal shows
    std::string err;  // standard error, when it is a pipe
    int status = -1;
};

// kalvio in a session without a controlling terminal, its standard output on a
// pseudo-terminal all the same (as under a terminal multiplexer or a service that
// hands over a terminal); standard input fed with `keys`, standard error on a pipe
// or on the terminal too.
Unattached run_unattached(const std::vector<std::string>& args, const char* locale, const std::string& keys,
                          bool err_on_terminal, const std::string& dir) {
    int master = -1, terminal = -1;
    winsize size{24, 80, 0, 0};
    if (openpty(&master, &terminal, nullptr, nullptr, &size) != 0) throw std::runtime_error("openpty");
    int in[2], err[2];
    if (pipe(in) != 0 || pipe(err) != 0) throw std::runtime_error("pipe");
    const pid_t pid = fork();
    if (pid == 0) {
        setsid();  // and no TIOCSCTTY: /dev/tty names nothing
        dup2(in[0], 0);
        dup2(terminal, 1);
        dup2(err_on_terminal ? terminal : err[1], 2);
        for (int fd : {master, terminal, in[0], in[1], err[0], err[1]}) close(fd);
        if (chdir(dir.c_str()) != 0) _exit(126);
        const std::string program = kalvio_binary();
        std::vector<char*> argv = {const_cast<char*>(program.c_str())};
        for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        const std::vector<std::string> env = with_test_today({locale, "TZ=JST-9"});
        std::vector<char*> envp;
        for (const auto& e : env) envp.push_back(const_cast<char*>(e.c_str()));
        envp.push_back(nullptr);
        execve(program.c_str(), argv.data(), envp.data());
        _exit(127);
    }
    close(terminal);
    close(in[0]);
    close(err[1]);
    if (!keys.empty() && write(in[1], keys.data(), keys.size()) != ssize_t(keys.size())) ADD_FAILURE() << "keys";
    close(in[1]);
    Unattached result;
    const Deadline give_up(patience_seconds);
    for (int open_fds = 2; open_fds > 0 && !give_up.passed();) {
        pollfd p[2] = {{master, POLLIN, 0}, {err[0], POLLIN, 0}};
        if (poll(p, 2, 100) <= 0) continue;
        for (int i = 0; i < 2; ++i) {
            if (p[i].fd < 0 || !(p[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
            char buf[4096];
            const ssize_t n = read(p[i].fd, buf, sizeof buf);
            if (n > 0) {
                (i == 0 ? result.out : result.err).append(buf, static_cast<std::size_t>(n));
            } else {  // end of the pipe; EIO once the terminal's last user has gone
                --open_fds;
                (i == 0 ? master : err[0]) = -1;
            }
        }
    }
    if (master >= 0) close(master);
    if (err[0] >= 0) close(err[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return result;
}

}  // namespace

TEST(NoTerminal, PromptOnStandardErrorAndKeysFromStandardInput) {
    struct Case { const char* name; std::string stdin_bytes; bool ends; };
    const Case cases[] = {
        {"q", "q", true},
        {"ESC, whatever follows", "\x1b[A", true},
        {"space", " ", false},
        {"input at its end", "", false},
    };
    ScratchDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Unattached r = run_unattached({"-m1", "none.dat"}, "LC_ALL=C", c.stdin_bytes, false, dir.path());
        EXPECT_EQ(r.out, title + "\r\n" + (c.ends ? abort_line + "\r\n" : ""));
        EXPECT_EQ(r.err, prompt + erase + (c.ends ? "" : failure_line + "\n"));
        EXPECT_EQ(r.status, 1);
    }
}

TEST(NoTerminal, PromptFallsBetweenTheSameLinesWhenStreamsMeet) {
    ScratchDir dir;
    const Unattached r = run_unattached({"-m1", "none.dat"}, "LC_ALL=C", " ", true, dir.path());
    EXPECT_EQ(r.out, title + "\r\n" + prompt + erase + failure_line + "\r\n");
}

TEST(NoTerminal, PromptConvertedInAUtf8Locale) {
    ScratchDir dir;
    const Unattached r = run_unattached({"-m1", "-c", "none.dat"}, "LC_ALL=C.UTF-8", "q", false, dir.path());
    EXPECT_EQ(r.err, utf8(u8" キーをおしてね☆ ") + erase);
    EXPECT_EQ(r.out, utf8(u8"==== ぽこのカルビオ Kalvio Version " KALVIO_VERSION " ") + std::string(39, '=') + "\r\n" +
                         utf8(u8"中止しちゃいます。\r\n"));
}

namespace {

// Sixty entries on every weekday: pages enough for any terminal height tried here.
void write_long_week(const ScratchDir& dir) {
    std::string schedule = "@Aweekly\r\n";
    for (const char* day : {"日", "月", "火", "水", "木", "金", "土"}) {
        for (int i = 1; i <= 60; ++i) schedule += std::string("*") + day + "/,entry " + std::to_string(i) + "\r\n";
    }
    dir.write("week.dat", schedule);
}

}  // namespace

// Without -m a page is one line less than the terminal has rows; a size that can't
// be a terminal's keeps the pages of 23 lines.
TEST(TerminalPager, PagesFollowTheTerminalsHeight) {
    struct Case { unsigned short rows; std::size_t page; };
    const Case cases[] = {{24, 23}, {40, 39}, {3, 2}, {2, 23}, {0, 23}, {40000, 23}};
    ScratchDir dir;
    write_long_week(dir);
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.rows) + " rows");
        PtyChild child(kalvio_with(dir.path(), {"-ml", "week.dat"}), c.rows);
        ASSERT_TRUE(child.read_until(prompt, 1)) << child.output();
        ASSERT_TRUE(child.wait_for_key_mode());
        child.send(" ");
        ASSERT_TRUE(child.read_until(prompt, 2)) << child.output();
        ASSERT_TRUE(child.wait_for_key_mode());
        child.send("q");
        EXPECT_EQ(WEXITSTATUS(child.finish()), 1);
        const std::string& shown = child.output();
        const auto first = shown.find(prompt);
        const auto second = shown.find(prompt, first + 1);
        EXPECT_EQ(count_of(shown.substr(0, first), "\r\n"), c.page);
        EXPECT_EQ(count_of(shown.substr(first, second - first), "\r\n"), c.page);
    }
}

TEST(TerminalPager, UsageShowsThePageInForce) {
    struct Case { std::vector<std::string> args; std::string shown; };
    const Case cases[] = {
        {{"-h"}, " -m39 "},
        {{"--help"}, " -m39 "},
        {{"-m10", "-h"}, " -m10 "},
        {{"-ml", "-m", "-h"}, " -m39 "},
    };
    ScratchDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.front());
        PtyChild child(kalvio_with(dir.path(), c.args), 40);
        child.finish();
        EXPECT_NE(child.output().find("デフォルト: Kalvio -t133" + c.shown), std::string::npos) << child.output();
    }
}

// NO_COLOR takes the colours away from the terminal, and only them.
TEST(TerminalPager, NoColorStillPauses) {
    ScratchDir dir;
    for (const char* force : {"CLICOLOR_FORCE=", "CLICOLOR_FORCE=1"}) {
        SCOPED_TRACE(force);
        PtyChild child(kalvio_with(dir.path(), {"-m1", "none.dat"}, {"LC_ALL=C", "TZ=JST-9", "NO_COLOR=1", force}));
        const std::string plain_prompt = " キーをおしてね☆ ";
        ASSERT_TRUE(child.read_until(plain_prompt)) << child.output();
        ASSERT_TRUE(child.wait_for_key_mode());
        child.send("q");
        EXPECT_EQ(WEXITSTATUS(child.finish()), 1);
        EXPECT_EQ(child.output(), "==== " + banner + " " + std::string(39, '=') + "\r\n" + plain_prompt + erase +
                                      "中止しちゃいます。\r\n");
    }
}

// The usage screen on the terminal as the terminal conventions have it.
TEST(TerminalPager, ColoursOnTheTerminal) {
    struct Case { std::vector<std::string> env; bool colours; };
    const Case cases[] = {
        {{}, true},
        {{"NO_COLOR="}, true},  // set but empty: no say
        {{"NO_COLOR=1"}, false},
        {{"NO_COLOR=0"}, false},
        {{"CLICOLOR_FORCE=0"}, true},
    };
    ScratchDir dir;
    for (const auto& c : cases) {
        std::vector<std::string> env = {"LC_ALL=C", "TZ=JST-9"};
        env.insert(env.end(), c.env.begin(), c.env.end());
        SCOPED_TRACE(env.back());
        PtyChild child(kalvio_with(dir.path(), {"-h"}, env));
        child.finish();
        EXPECT_EQ(child.output().find('\x1b') != std::string::npos, c.colours) << child.output();
    }
}
