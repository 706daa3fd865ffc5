#include "common/weekday_names.h"

namespace kalvio {

int weekday_prefix(std::string_view text, const std::array<std::string_view, 7>& names) {
    for (int d = 0; d < 7; ++d) {
        if (text.starts_with(names[d])) return d;
    }
    return -1;
}

}  // namespace kalvio
