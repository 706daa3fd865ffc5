#include "schedule/merge_view.h"

namespace kalvio {

std::string sort_key(std::string_view entry, bool utf8) {
    const KeyParts key = key_parts(entry, utf8);
    std::string s(key.head, key.head_size);
    s += key.rest;
    return s;
}

}  // namespace kalvio
