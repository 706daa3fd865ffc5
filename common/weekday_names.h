// The seven weekday names, Sunday first: one double-byte CP932 character each.
// The viewer matches weekday fields against them; the merge orders entries by them.
#pragma once

#include <array>
#include <string_view>

namespace kalvio {

inline constexpr std::array<std::string_view, 7> weekday_names = {
    "日", "月", "火", "水", "木", "金", "土",
};

// Index 0-6 of the weekday name that `text` begins with, or -1.
int weekday_prefix(std::string_view text);

}  // namespace kalvio
