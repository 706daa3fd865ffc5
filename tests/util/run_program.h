// Running a built program from a test: arguments, environment, standard input, and
// what it wrote and how it ended.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace kalvio::testing {

struct RunResult {
    std::string out;   // standard output, bytes as written
    std::string err;   // standard error
    int status = -1;   // exit status, or 128 + signal
};

struct RunRequest {
    std::string program;                 // path of the executable
    std::optional<std::string> argv0;    // the program's first argument; unset: `program`
    std::vector<std::string> args;       // after argv[0]
    std::vector<std::string> env;        // NAME=VALUE, the whole environment
    std::string stdin_bytes;             // fed to standard input, then closed
    std::string cwd;                     // empty: the current directory
    std::string faketime;                // e.g. "2026-12-20 21:00:00": the clock stands there
    bool new_session = true;             // setsid: no controlling terminal
    // Standard output on a pseudo-terminal (80 by 24) that is not the controlling
    // terminal, read back as `out`, instead of a pipe.
    bool stdout_terminal = false;
    // Left on the real clock even under KALVIO_TEST_TODAY (a run whose descriptors the
    // fake clock's library would disturb); such a test states its date itself.
    bool real_clock = false;
};

RunResult run_program(const RunRequest& request);

// The built kalvio (from KALVIO_BIN) and the tests' source folder (KALVIO_TESTS).
std::string kalvio_binary();
// The built kvmerge: KVMERGE_BIN when it is set, else the one this build made.
std::string kvmerge_binary();
std::string tests_dir();

// Path of libfaketime, or empty when it is not installed.
std::string faketime_library();

// KALVIO_TEST_TODAY=YYYY-MM-DD runs the suite as if on that day: a program that a test
// starts on the real clock gets libfaketime with its clock moved to that date, at the
// real time of day in the program's own zone (the TZ of its environment). `env` is the
// program's whole environment; returned with those settings added, or unchanged when
// the variable is unset or `env` sets a clock of its own (FAKETIME).
std::vector<std::string> with_test_today(std::vector<std::string> env);

// A fresh directory under the system's temporary directory, removed with its
// contents when the object goes.
class ScratchDir {
public:
    ScratchDir();
    ~ScratchDir();
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;
    const std::string& path() const { return path_; }
    std::string file(const std::string& name) const { return path_ + "/" + name; }
    void write(const std::string& name, const std::string& bytes) const;
    std::string read(const std::string& name) const;

private:
    std::string path_;
};

}  // namespace kalvio::testing
