// kvnotify's command line: the viewer's option syntax (a '-' or '/' and one letter,
// the value straight after it), one data file, and the command after "--".
#pragma once

#include <string>
#include <vector>

namespace kalvio::notify {

struct NotifyOptions {
    std::string data_path;          // the default data file unless one is named
    int minutes_before = 5;         // -b: the viewer's "soon" window
    std::string hidden_labels;      // -n: CP932 label keys
    std::vector<std::string> command;  // after "--"; empty: the default command
};

enum class ArgsOutcome { run, usage, version, refused };

struct ArgsResult {
    ArgsOutcome outcome = ArgsOutcome::run;
    // refused: the message (CP932) and the argument as typed, shown after it.
    std::string message;
    std::string argument;
};

// Reads the arguments after the program's path into `options`. --help and --version
// are looked for first, among the arguments before "--" only: what follows it is the
// command's.
ArgsResult read_arguments(const std::vector<std::string>& args, bool utf8_locale, NotifyOptions& options);

// The number of -b: blanks, an optional "+" and digits, 0 to 546 (546 minutes are the
// most the viewer's 16-bit window holds); -1 for anything else.
int read_minutes(const std::string& text);

}  // namespace kalvio::notify
