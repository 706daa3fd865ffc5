#include "common/program_path_posix.h"

#include <cstring>
#include <filesystem>
#include <sys/stat.h>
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

std::string user_data_path(const char* xdg_data_home, const char* home);

namespace {

constexpr const char* data_name = "KALVIO.DAT";

// The data file in `sub` below `dir`, joined by one '/' however `dir` ends.
std::string data_file_below(std::string dir, const char* sub) {
    if (!dir.ends_with('/')) dir += '/';
    return dir + sub + data_name;
}

}  // namespace

std::string default_data_path(const std::string& program_path, const char* xdg_data_home,
                              const char* home) {
    const auto cut = program_path.find_last_of("/\\");
    std::string beside = cut == std::string::npos ? std::string() : program_path.substr(0, cut + 1);
    beside += data_name;
    struct stat st;
    if (stat(beside.c_str(), &st) == 0) return beside;
    // An installed program's folder is the system's, not the user's, so the user's
    // schedule lives in the user's data folder.
    std::string user = user_data_path(xdg_data_home, home);
    return user.empty() ? beside : user;
}

std::string user_data_path(const char* xdg_data_home, const char* home) {
    if (xdg_data_home && *xdg_data_home == '/') return data_file_below(xdg_data_home, "kalvio/");
    if (home && *home) return data_file_below(home, ".local/share/kalvio/");
    return {};
}

std::string user_data_path(const EnvLookup& env) {
    const std::optional<std::string> xdg_data_home = env("XDG_DATA_HOME"), home = env("HOME");
    return user_data_path(xdg_data_home ? xdg_data_home->c_str() : nullptr, home ? home->c_str() : nullptr);
}

std::string installed_sample_path() {
    const std::string installed = std::string(KALVIO_INSTALLED_DOC_DIR) + "/" + data_name;
    std::string exe(4096, '\0');
    const ssize_t n = readlink("/proc/self/exe", exe.data(), exe.size());
    if (n <= 0 || static_cast<std::size_t>(n) >= exe.size()) return installed;
    exe.resize(static_cast<std::size_t>(n));
    const std::filesystem::path beside =
        (std::filesystem::path(exe).parent_path() / KALVIO_BIN_TO_DOC_DIR / data_name).lexically_normal();
    struct stat st;
    if (stat(beside.c_str(), &st) == 0 && S_ISREG(st.st_mode)) return beside.string();
    return installed;
}

std::string shell_word(const std::string& path) {
    const bool plain = !path.empty() && path.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZ"
                                                               "abcdefghijklmnopqrstuvwxyz"
                                                               "0123456789/._+-,:@%") == std::string::npos;
    if (plain) return path;
    std::string word = "'";
    for (char c : path) {
        if (c == '\'') {
            word += "'\\''";
        } else {
            word += c;
        }
    }
    return word + "'";
}

std::string default_data_path(const std::string& program_path, const EnvLookup& env) {
    const std::optional<std::string> xdg_data_home = env("XDG_DATA_HOME"), home = env("HOME");
    return default_data_path(program_path, xdg_data_home ? xdg_data_home->c_str() : nullptr,
                             home ? home->c_str() : nullptr);
}

}  // namespace kalvio
