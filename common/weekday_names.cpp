#include "common/weekday_names.h"

namespace kalvio {

int weekday_prefix(std::string_view text) {
    for (int d = 0; d < 7; ++d) {
        if (text.starts_with(weekday_names[d])) return d;
    }
    return -1;
}

}  // namespace kalvio
