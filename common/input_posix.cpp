#include "common/input_posix.h"

#include <sys/stat.h>

namespace kalvio {

std::FILE* open_for_reading(const std::string& path) {
    std::FILE* file = std::fopen(path.c_str(), "r");
    if (!file) return nullptr;
    struct stat info;
    if (fstat(fileno(file), &info) != 0 || S_ISDIR(info.st_mode)) {
        std::fclose(file);
        return nullptr;
    }
    return file;
}

bool is_option_argument(const std::string& arg) {
    if (arg.empty()) return false;
    if (arg[0] == '-') return true;
    struct stat info;
    // A lone '/' stays the bare prefix it always was.
    return arg[0] == '/' && (arg.size() == 1 || lstat(arg.c_str(), &info) != 0);
}

}  // namespace kalvio
