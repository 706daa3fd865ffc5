#include "merge/temp_dir.h"

namespace kalvio {

std::string temp_dir_from(const EnvLookup& env) {
    std::string dir = "/tmp";
    for (const char* name : {"TEMP", "TMP", "TMPDIR"}) {
        const std::optional<std::string> value = env(name);
        if (value && !value->empty()) {
            dir = *value;
            break;
        }
    }
    if (!dir.ends_with('/')) dir += '/';
    return dir;
}

}  // namespace kalvio
