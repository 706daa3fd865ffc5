// kvnotify started from a test: it runs under libfaketime from a given moment until
// the test sends it a signal; its streams go to files in a scratch folder.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

#include "util/run_program.h"

namespace kalvio::testing {

std::string kvnotify_binary();

// What a run of kvnotify gets: everything but the clock's start, which start() takes.
struct NotifyRequest {
    std::vector<std::string> args;
    std::vector<std::string> env;  // NAME=VALUE beside the clock's; TZ=JST-9 unless given
    // The clock: "@YYYY-MM-DD hh:mm:ss" in FAKETIME, or in this file when set, which
    // libfaketime then reads at every look (so the test may step the clock).
    std::string clock;
    std::string clock_file;
};

class NotifyProcess {
public:
    NotifyProcess(const ScratchDir& dir, const NotifyRequest& request);
    ~NotifyProcess();
    NotifyProcess(const NotifyProcess&) = delete;
    NotifyProcess& operator=(const NotifyProcess&) = delete;

    // Seconds of the real clock since the start, to compare with what a recording
    // command wrote.
    double started_at() const { return started_at_; }

    // Sends `signal` and waits at most `seconds` for the end; the exit status, or
    // 128 + signal, or -1 when it did not end in time (it is killed then).
    int stop(int signal, double seconds = 2.0);

    std::string out() const;
    std::string err() const;

private:
    const ScratchDir& dir_;
    pid_t pid_ = -1;
    double started_at_ = 0;
};

// The real clock in seconds, as `date +%s.%N` writes it.
double real_seconds();
void sleep_seconds(double seconds);

// A recording command in `dir`: each run appends one line to `log` with the real
// time, its arguments and what it read on standard input, separated by '|'.
std::string write_recorder(const ScratchDir& dir, const std::string& name, const std::string& log);

struct Recorded {
    double at = 0;  // the real clock
    std::vector<std::string> args;
    std::string input;
};
std::vector<Recorded> read_records(const ScratchDir& dir, const std::string& log);

}  // namespace kalvio::testing
