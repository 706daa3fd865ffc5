// A line as the merge sees it: a label begins with "@", a comment with "#", a
// deletion with "-", a blank line is empty and every other line is an entry of the
// label above it. Entries are ordered by their sort key. The merge takes a line's
// bytes as they are, so kvcheck asks the same questions of the same bytes.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "common/sjis.h"
#include "common/weekday_names.h"

namespace kalvio {

enum class MergeLine : std::uint8_t {
    blank,     // dropped inside a label, kept once in the header
    comment,   // "#": kept in the header only
    label,     // "@": opens a label
    deletion,  // "-": takes an equal entry of its label away
    entry,
};

constexpr MergeLine merge_line(std::string_view line) {
    if (line.empty()) return MergeLine::blank;
    switch (line[0]) {
        case '#': return MergeLine::comment;
        case '@': return MergeLine::label;
        case '-': return MergeLine::deletion;
        default: return MergeLine::entry;
    }
}

// A label of this many entries (deletion lines included) is refused by the merge:
// its store holds one fewer.
inline constexpr int label_entry_slots = 4096;

constexpr bool is_label_line(std::string_view line) { return merge_line(line) == MergeLine::label; }

// The label's name: its CP932 line after the "@" and the label character, which is
// two bytes for a double-byte character.
inline std::string_view label_name(std::string_view label_line) {
    const std::string_view after_at = label_line.substr(1);
    return after_at.substr(character_size(after_at));
}

// The sort key as a short head ('_' and a weekday digit, or nothing) and the rest
// of the entry, so comparing needs no copy.
struct KeyParts {
    char head[2];
    std::size_t head_size = 0;
    std::string_view rest;

    unsigned char at(std::size_t i) const {
        return static_cast<unsigned char>(i < head_size ? head[i] : rest[i - head_size]);
    }
    std::size_t size() const { return head_size + rest.size(); }
};

namespace merge_view_detail {
constexpr bool names_begin_past_ascii(const std::array<std::string_view, 7>& names) {
    for (std::string_view name : names) {
        if (name.empty() || static_cast<unsigned char>(name[0]) < 0x80) return false;
    }
    return true;
}
static_assert(names_begin_past_ascii(weekday_names) && names_begin_past_ascii(utf8_weekday_names));
}  // namespace merge_view_detail

// The text an entry is ordered by: one leading mark passed over, and a weekday
// name (in UTF-8 when `utf8` is set) replaced by '_' and its digit, so weekday
// entries sort by weekday.
inline KeyParts key_parts(std::string_view entry, bool utf8) {
    KeyParts key;
    if (!entry.empty()) {
        const char c = entry[0];
        if (c == '!' || c == 'x' || c == 'X' || c == 'p' || c == 'P' || c == '*') entry.remove_prefix(1);
    }
    const auto& names = utf8 ? utf8_weekday_names : weekday_names;
    // Every weekday name, in either encoding, begins with a byte of 80h or above, so
    // an entry that begins with ASCII (most do) needs no search for one.
    const bool may_be_weekday = !entry.empty() && static_cast<unsigned char>(entry[0]) >= 0x80;
    const int day = may_be_weekday ? weekday_prefix(entry, names) : -1;
    if (day >= 0) {
        key.head[0] = '_';
        key.head[1] = static_cast<char>('0' + day);
        key.head_size = 2;
        entry.remove_prefix(names[day].size());
    }
    key.rest = entry;
    return key;
}

inline int compare_keys(const KeyParts& a, const KeyParts& b) {
    const std::size_t common = std::min(a.size(), b.size());
    // Past the heads (two bytes at most) both keys are plain text: one memcmp, which
    // compares unsigned bytes as the order wants.
    const std::size_t heads = std::min(std::max(a.head_size, b.head_size), common);
    for (std::size_t i = 0; i < heads; ++i) {
        if (a.at(i) != b.at(i)) return a.at(i) < b.at(i) ? -1 : 1;
    }
    if (common > heads) {
        const int c = std::memcmp(a.rest.data() + (heads - a.head_size),
                                  b.rest.data() + (heads - b.head_size), common - heads);
        if (c != 0) return c < 0 ? -1 : 1;
    }
    if (a.size() == b.size()) return 0;
    return a.size() < b.size() ? -1 : 1;
}

// The sort key of key_parts as one string.
std::string sort_key(std::string_view entry, bool utf8 = false);

}  // namespace kalvio
