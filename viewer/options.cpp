#include "viewer/options.h"

namespace kalvio {

std::string default_data_path(const std::string& program_path) {
    const auto cut = program_path.find_last_of("/\\");
    std::string path = cut == std::string::npos ? std::string() : program_path.substr(0, cut + 1);
    return path + "KALVIO.DAT";
}

}  // namespace kalvio
