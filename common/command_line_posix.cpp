#include "common/command_line_posix.h"

namespace kalvio {

LongOption first_long_option(const std::vector<std::string>& args) {
    for (const std::string& arg : args) {
        if (arg == "--help") return LongOption::help;
        if (arg == "--version") return LongOption::version;
    }
    return LongOption::none;
}

}  // namespace kalvio
