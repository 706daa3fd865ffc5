#include "common/command_line_posix.h"

#include <sys/stat.h>

namespace kalvio {

LongOption first_long_option(const std::vector<std::string>& args) {
    for (const std::string& arg : args) {
        if (arg == "--help") return LongOption::help;
        if (arg == "--version") return LongOption::version;
    }
    return LongOption::none;
}

bool is_option_argument(const std::string& arg, bool slash_in_value) {
    if (arg.empty() || (arg[0] != '-' && arg[0] != '/')) return false;
    if (arg[0] == '-' || arg.size() == 1) return true;
    struct stat info;
    if (lstat(arg.c_str(), &info) == 0) return false;
    return slash_in_value || arg.find('/', 1) == std::string::npos;
}

namespace {

CommandOption option_in(const std::string& arg) {
    CommandOption option;
    if (arg.size() > 1) option.letter = arg[1];
    if (arg.size() > 2) option.rest = std::string_view(arg).substr(2);
    return option;
}

}  // namespace

std::optional<CommandOption> command_option(const std::string& arg, bool slash_in_value) {
    if (!is_option_argument(arg, slash_in_value)) return std::nullopt;
    return option_in(arg);
}

std::optional<CommandOption> dash_option(const std::string& arg) {
    if (arg.size() < 2 || arg[0] != '-') return std::nullopt;
    return option_in(arg);
}

}  // namespace kalvio
