#include "schedule/data_file.h"

#include "common/input_posix.h"

namespace kalvio {

std::FILE* open_data_file(const std::string& path) {
    bool copied = false;
    std::FILE* file = open_for_reading(path);
    if (file) file = rewindable_input(file, copied, largest_pipe_kept);
    return file;
}

}  // namespace kalvio
