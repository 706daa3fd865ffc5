// The label rule: a label line opens a group of the lines after it. A key below 20h
// (or none) gives a group without heading, which -n can't hide; any other key's group
// has a heading unless -n names the key. A double-byte key is one character, and -n
// names characters.
#pragma once

#include <cstdint>
#include <string_view>

#include "common/sjis.h"
#include "schedule/lines.h"

namespace kalvio {

// Whether the -n list `hidden` names the label key `key`; both are compared a
// character at a time (see character_size), so a double-byte key is never matched
// by one of its bytes.
inline bool hides_label(std::string_view hidden, std::string_view key) {
    for (std::size_t size; !hidden.empty(); hidden.remove_prefix(size)) {
        size = character_size(hidden);
        if (hidden.substr(0, size) == key) return true;
    }
    return false;
}

enum class LabelGroup : std::uint8_t {
    headed,      // shown under its heading
    no_heading,  // shown without one
    hidden,      // -n hides its lines
};

// The group a label line (LineKind::label or label_end) opens, with `hidden` the -n list.
inline LabelGroup label_group(const DataLine& line, std::string_view hidden) {
    if (line.kind == LineKind::label_end) return LabelGroup::no_heading;
    return hides_label(hidden, line.key()) ? LabelGroup::hidden : LabelGroup::headed;
}

}  // namespace kalvio
