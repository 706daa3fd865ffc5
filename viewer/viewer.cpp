#include "viewer/viewer.h"

#include "viewer/viewer_run.h"

namespace kalvio {

int run_viewer(const std::vector<std::string>&, const EnvLookup&, std::time_t, std::FILE*, Console&) {
    return 0;
}

}  // namespace kalvio
