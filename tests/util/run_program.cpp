#include "util/run_program.h"

#include <cerrno>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sstream>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>

namespace kalvio::testing {

namespace {

// A variable that is set but empty counts as unset, so KALVIO_BIN= still yields "kalvio".
std::string env_or(const char* name, const char* fallback) {
    const char* v = std::getenv(name);
    return v && *v ? v : fallback;
}

}  // namespace

std::string kalvio_binary() { return env_or("KALVIO_BIN", "kalvio"); }
std::string kvmerge_binary() { return env_or("KVMERGE_BIN", KVMERGE_BUILT); }
std::string tests_dir() { return env_or("KALVIO_TESTS", "."); }

std::string faketime_library() {
    for (const char* p : {"/usr/lib/x86_64-linux-gnu/faketime/libfaketime.so.1",
                          "/usr/lib/aarch64-linux-gnu/faketime/libfaketime.so.1",
                          "/usr/lib/faketime/libfaketime.so.1"}) {
        if (access(p, R_OK) == 0) return p;
    }
    return {};
}

namespace {

// The seconds from now to the same wall-clock time on `date` (YYYY-MM-DD) in `zone`
// (nullopt: the machine's own zone).
long offset_to(const std::string& date, const std::optional<std::string>& zone) {
    int year = 0, month = 0, day = 0;
    char end = 0;
    if (std::sscanf(date.c_str(), "%4d-%2d-%2d%c", &year, &month, &day, &end) != 3 || month < 1 || month > 12 ||
        day < 1 || day > 31) {
        throw std::runtime_error("KALVIO_TEST_TODAY is not a date YYYY-MM-DD: " + date);
    }
    const char* saved = std::getenv("TZ");
    const std::optional<std::string> before = saved ? std::optional<std::string>(saved) : std::nullopt;
    auto set_zone = [](const std::optional<std::string>& z) {
        if (z) setenv("TZ", z->c_str(), 1); else unsetenv("TZ");
        tzset();
    };
    set_zone(zone);
    const std::time_t now = std::time(nullptr);
    std::tm tm{};
    localtime_r(&now, &tm);
    tm.tm_year = year - 1900;
    tm.tm_mon = month - 1;
    tm.tm_mday = day;
    tm.tm_isdst = -1;
    const std::time_t then = std::mktime(&tm);
    set_zone(before);
    return static_cast<long>(then - now);
}

}  // namespace

std::vector<std::string> with_test_today(std::vector<std::string> env) {
    const char* today = std::getenv("KALVIO_TEST_TODAY");
    if (!today || !*today) return env;
    std::optional<std::string> zone;
    for (const auto& e : env) {
        if (e.rfind("FAKETIME=", 0) == 0) return env;
        if (e.rfind("TZ=", 0) == 0) zone = e.substr(3);
    }
    const std::string library = faketime_library();
    if (library.empty()) throw std::runtime_error("KALVIO_TEST_TODAY needs libfaketime (Debian package faketime)");
    const long offset = offset_to(today, zone);
    env.push_back("LD_PRELOAD=" + library);
    env.push_back("FAKETIME=" + std::string(offset < 0 ? "" : "+") + std::to_string(offset));
    env.push_back("FAKETIME_DONT_FAKE_MONOTONIC=1");
    return env;
}

RunResult run_program(const RunRequest& request) {
    int in_pipe[2], out_pipe[2], err_pipe[2];
    if (pipe(in_pipe) || pipe(err_pipe)) throw std::runtime_error("pipe");
    if (request.stdout_terminal) {
        // out_pipe[0] is the terminal's own side; out_pipe[1] the program's.
        winsize size{24, 80, 0, 0};
        if (openpty(&out_pipe[0], &out_pipe[1], nullptr, nullptr, &size) != 0) throw std::runtime_error("openpty");
    } else if (pipe(out_pipe)) {
        throw std::runtime_error("pipe");
    }
    std::vector<std::string> env = request.env;
    for (const char* name : {"ASAN_OPTIONS", "UBSAN_OPTIONS"}) {  // a sanitizer build's settings
        if (const char* value = std::getenv(name)) env.push_back(std::string(name) + "=" + value);
    }
    if (!request.faketime.empty()) {
        env.push_back("LD_PRELOAD=" + faketime_library());
        env.push_back("FAKETIME=" + request.faketime);
        env.push_back("FAKETIME_DONT_FAKE_MONOTONIC=1");
    } else if (!request.real_clock) {
        env = with_test_today(std::move(env));
    }
    pid_t pid = fork();
    if (pid < 0) throw std::runtime_error("fork");
    if (pid == 0) {
        if (request.new_session) setsid();
        dup2(in_pipe[0], 0);
        dup2(out_pipe[1], 1);
        dup2(err_pipe[1], 2);
        for (int fd : {in_pipe[0], in_pipe[1], out_pipe[0], out_pipe[1], err_pipe[0], err_pipe[1]}) close(fd);
        if (!request.cwd.empty() && chdir(request.cwd.c_str()) != 0) _exit(126);
        std::vector<char*> argv, envp;
        argv.push_back(const_cast<char*>(request.argv0 ? request.argv0->c_str() : request.program.c_str()));
        for (const auto& a : request.args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        for (const auto& e : env) envp.push_back(const_cast<char*>(e.c_str()));
        envp.push_back(nullptr);
        execve(request.program.c_str(), argv.data(), envp.data());
        _exit(127);
    }
    close(in_pipe[0]);
    close(out_pipe[1]);
    close(err_pipe[1]);
    signal(SIGPIPE, SIG_IGN);
    RunResult result;
    std::size_t written = 0;
    int in_fd = in_pipe[1];
    if (request.stdin_bytes.empty()) { close(in_fd); in_fd = -1; }
    int out_fd = out_pipe[0], err_fd = err_pipe[0];
    while (out_fd >= 0 || err_fd >= 0) {
        pollfd fds[3];
        int n = 0;
        if (out_fd >= 0) fds[n++] = {out_fd, POLLIN, 0};
        if (err_fd >= 0) fds[n++] = {err_fd, POLLIN, 0};
        if (in_fd >= 0) fds[n++] = {in_fd, POLLOUT, 0};
        if (poll(fds, n, 20000) <= 0) break;
        for (int i = 0; i < n; ++i) {
            if (!fds[i].revents) continue;
            if (fds[i].fd == in_fd) {
                ssize_t w = write(in_fd, request.stdin_bytes.data() + written,
                                  request.stdin_bytes.size() - written);
                if (w > 0) written += static_cast<std::size_t>(w);
                if (w < 0 || written == request.stdin_bytes.size()) { close(in_fd); in_fd = -1; }
                continue;
            }
            char buf[65536];
            ssize_t r = read(fds[i].fd, buf, sizeof buf);
            if (r <= 0) {
                close(fds[i].fd);
                (fds[i].fd == out_fd ? out_fd : err_fd) = -1;
            } else {
                (fds[i].fd == out_fd ? result.out : result.err).append(buf, static_cast<std::size_t>(r));
            }
        }
    }
    if (in_fd >= 0) close(in_fd);
    if (out_fd >= 0) close(out_fd);
    if (err_fd >= 0) close(err_fd);
    int wstatus = 0;
    waitpid(pid, &wstatus, 0);
    result.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : 128 + WTERMSIG(wstatus);
    return result;
}

ScratchDir::ScratchDir() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "kalvio-test-XXXXXX").string();
    // mkdtemp replaces the X's in place, so the path is known only after the call.
    if (!mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp");
    path_ = tmpl;
}

ScratchDir::~ScratchDir() {
    std::error_code ec;
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    std::filesystem::remove_all(path_, ec);
}

void ScratchDir::write(const std::string& name, const std::string& bytes) const {
    std::ofstream f(file(name), std::ios::binary);
    f << bytes;
}

// A file that can't be opened reads as an empty string, just like an empty file.
std::string ScratchDir::read(const std::string& name) const {
    std::ifstream f(file(name), std::ios::binary);
    std::ostringstream s;
    s << f.rdbuf();
    return s.str();
}

}  // namespace kalvio::testing
