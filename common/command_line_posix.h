// What every command line here has in common: the two long options, looked for in
// the arguments before anything else is done, and the syntax of an option (a '-' or
// '/', a letter in either case, the text after it).
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kalvio {

enum class LongOption {
    none,
    help,     // --help: the usage screen on standard output, status 0
    version,  // --version: the program's name and version, status 0
};

// The first --help or --version among `args` (the arguments after the program's
// own path); none when neither is there.
LongOption first_long_option(const std::vector<std::string>& args);

// Whether a command-line argument is an option. Options begin with '-' or '/'. On
// this system files are named from the root, so an argument beginning with '/' is a
// path instead when it names something that exists, or when it holds a further '/'
// (a path of more than one step, mistyped or not); a lone '/' stays the bare prefix.
// `slash_in_value` keeps an argument that holds a further '/' an option as long as
// nothing of its name exists: an option whose value is written with a '/'.
bool is_option_argument(const std::string& arg, bool slash_in_value = false);

// An option argument: its letter and the text after it.
struct CommandOption {
    char letter = '\0';     // as typed; '\0' for a '-' or '/' alone
    std::string_view rest;  // after the letter

    // The letter in lower case: an upper case letter selects the same option.
    char folded() const { return letter >= 'A' && letter <= 'Z' ? static_cast<char>(letter - 'A' + 'a') : letter; }
    // -? or -h, 'h' in lower case only ("-H" is no usage screen), with or without
    // text after it.
    bool asks_for_usage() const { return letter == '?' || letter == 'h'; }
};

// The option that `arg` is (is_option_argument); nullopt for a file name. `arg` must
// outlive the result.
std::optional<CommandOption> command_option(const std::string& arg, bool slash_in_value = false);

// For a program whose options begin with '-' alone: the option that `arg` is when it
// begins with '-' and holds more; nullopt otherwise ("-" alone is a file name).
std::optional<CommandOption> dash_option(const std::string& arg);

}  // namespace kalvio
