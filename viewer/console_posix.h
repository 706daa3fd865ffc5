// The real console: /dev/tty, or standard error and standard input without one.
#pragma once

#include <string>

#include "viewer/console.h"

namespace kalvio {

// Size of the console, the controlling terminal (else standard output's terminal);
// 0 where neither tells it.
WindowSize terminal_size();

// Whether standard output is a terminal.
bool stdout_is_terminal();

// The controlling terminal when there is one: bytes written to /dev/tty, a key read
// there without echo in non-canonical mode, the terminal's settings put back right
// after the read (also when a signal ends the program at the prompt). A key is the
// bytes of one key press: an escape sequence or a character of several bytes counts
// once. Ctrl-Z at the key wait stops the program with the settings put back; when it
// continues, the text last written (the prompt) is written again on its row. Without
// a terminal, bytes go to standard error and a key is one byte of standard input.
// With `utf8` set, written bytes are converted from CP932.
class PosixConsole : public Console {
public:
    explicit PosixConsole(bool utf8) : utf8_(utf8) {}
    ~PosixConsole() override;
    PosixConsole(const PosixConsole&) = delete;
    PosixConsole& operator=(const PosixConsole&) = delete;

    void write(std::string_view bytes) override;
    int read_key() override;
    // Read afresh each time, so a resize (SIGWINCH) shows at the next page.
    WindowSize window_size() override { return terminal_size(); }

private:
    int terminal();  // the /dev/tty descriptor, opened on first use; -1 without one

    bool utf8_;
    std::string shown_;  // a carriage return and the text last written
    bool opened_ = false;
    int tty_fd_ = -1;
};

}  // namespace kalvio
