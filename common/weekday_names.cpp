#include "common/weekday_names.h"

namespace kalvio {

int weekday_prefix(std::string_view text, const std::array<std::string_view, 7>& names) {
    // Most texts differ from every name in their first byte; no compare is called then.
    for (int d = 0; d < 7; ++d) {
        const std::string_view name = names[d];
        if (!name.empty() && !text.empty() && text[0] != name[0]) continue;
        if (text.starts_with(name)) return d;
    }
    return -1;
}

}  // namespace kalvio
