#include "kvnotify/notify_process.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace kalvio::testing {

std::string kvnotify_binary() { return KVNOTIFY_BUILT; }

double real_seconds() {
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

void sleep_seconds(double seconds) {
    timespec ts{static_cast<time_t>(seconds), static_cast<long>((seconds - static_cast<time_t>(seconds)) * 1e9)};
    while (nanosleep(&ts, &ts) != 0) {
    }
}

NotifyProcess::NotifyProcess(const ScratchDir& dir, const NotifyRequest& request) : dir_(dir) {
    std::vector<std::string> env = request.env;
    bool has_tz = false;
    for (const std::string& e : env) has_tz = has_tz || e.rfind("TZ=", 0) == 0;
    if (!has_tz) env.push_back("TZ=JST-9");
    for (const char* name : {"ASAN_OPTIONS", "UBSAN_OPTIONS"}) {
        if (const char* value = std::getenv(name)) env.push_back(std::string(name) + "=" + value);
    }
    env.push_back("LD_PRELOAD=" + faketime_library());
    env.push_back("FAKETIME_DONT_FAKE_MONOTONIC=1");
    if (request.clock_file.empty()) {
        env.push_back("FAKETIME=" + request.clock);
    } else {
        env.push_back("FAKETIME_TIMESTAMP_FILE=" + request.clock_file);
        env.push_back("FAKETIME_NO_CACHE=1");
    }
    started_at_ = real_seconds();
    pid_ = fork();
    if (pid_ < 0) throw std::runtime_error("fork");
    if (pid_ == 0) {
        setsid();
        const int in = open("/dev/null", O_RDONLY);
        const int out = open(dir.file("kvnotify.out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int err = open(dir.file("kvnotify.err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        dup2(in, 0);
        dup2(out, 1);
        dup2(err, 2);
        std::vector<char*> argv, envp;
        const std::string program = kvnotify_binary();
        argv.push_back(const_cast<char*>(program.c_str()));
        for (const auto& a : request.args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        for (const auto& e : env) envp.push_back(const_cast<char*>(e.c_str()));
        envp.push_back(nullptr);
        execve(program.c_str(), argv.data(), envp.data());
        _exit(127);
    }
}

NotifyProcess::~NotifyProcess() {
    if (pid_ > 0) stop(SIGKILL);
}

int NotifyProcess::stop(int signal, double seconds) {
    if (pid_ <= 0) return -1;
    kill(pid_, signal);
    const double until = real_seconds() + seconds;
    int status = 0;
    pid_t got = 0;
    while ((got = waitpid(pid_, &status, WNOHANG)) == 0 && real_seconds() < until) sleep_seconds(0.01);
    if (got != pid_) {
        kill(pid_, SIGKILL);
        waitpid(pid_, &status, 0);
        pid_ = -1;
        return -1;
    }
    pid_ = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

std::string NotifyProcess::out() const { return dir_.read("kvnotify.out"); }
std::string NotifyProcess::err() const { return dir_.read("kvnotify.err"); }

std::string write_recorder(const ScratchDir& dir, const std::string& name, const std::string& log) {
    // The real clock, without the fake one that the command inherits.
    dir.write(name,
              "#!/bin/sh\n"
              "now=$(env -u LD_PRELOAD -u FAKETIME date +%s.%N)\n"
              "input=$(cat)\n"
              "{ printf '%s' \"$now\"; for a in \"$@\"; do printf '|%s' \"$a\"; done; printf '|<%s>\\n' \"$input\"; } >> '" +
                  dir.file(log) + "'\n");
    chmod(dir.file(name).c_str(), 0755);
    return dir.file(name);
}

std::vector<Recorded> read_records(const ScratchDir& dir, const std::string& log) {
    std::vector<Recorded> records;
    std::istringstream lines(dir.read(log));
    std::string line;
    while (std::getline(lines, line)) {
        Recorded r;
        std::vector<std::string> fields;
        std::size_t begin = 0;
        for (std::size_t bar; (bar = line.find('|', begin)) != std::string::npos; begin = bar + 1) {
            fields.push_back(line.substr(begin, bar - begin));
        }
        fields.push_back(line.substr(begin));
        r.at = std::strtod(fields.front().c_str(), nullptr);
        r.input = fields.back();
        r.args.assign(fields.begin() + 1, fields.end() - 1);
        records.push_back(std::move(r));
    }
    return records;
}

}  // namespace kalvio::testing
