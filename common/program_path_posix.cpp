#include "common/program_path_posix.h"

#include <cstring>
#include <unistd.h>

namespace kalvio {

std::string own_program_path(const char* argv0) {
    if (!argv0 || *argv0 == '\0') return {};
    if (std::strchr(argv0, '/')) return argv0;
    // Started through PATH: argv[0] names no directory, the system knows the file.
    std::string path(256, '\0');
    for (;;) {
        const ssize_t n = readlink("/proc/self/exe", path.data(), path.size());
        if (n < 0) return argv0;
        if (static_cast<std::size_t>(n) < path.size()) {
            path.resize(static_cast<std::size_t>(n));
            return path;
        }
        path.resize(path.size() * 2);
    }
}

std::string default_data_path(const std::string& program_path) {
    const auto cut = program_path.find_last_of("/\\");
    std::string path = cut == std::string::npos ? std::string() : program_path.substr(0, cut + 1);
    return path + "KALVIO.DAT";
}

}  // namespace kalvio
