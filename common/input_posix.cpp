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

}  // namespace kalvio
