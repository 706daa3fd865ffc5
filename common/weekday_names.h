// The seven weekday names, Sunday first: one double-byte CP932 character each.
// The viewer matches weekday fields against them; the merge orders entries by them.
#pragma once

#include <array>
#include <string_view>

namespace kalvio {

inline constexpr std::array<std::string_view, 7> weekday_names = {
    "日", "月", "火", "水", "木", "金", "土",
};

// The same names in UTF-8, three bytes each, for the merge of UTF-8 files: 日 月 火
// 水 木 金 土 (the source's literals would come out in CP932).
inline constexpr std::array<std::string_view, 7> utf8_weekday_names = {
    "\xE6\x97\xA5", "\xE6\x9C\x88", "\xE7\x81\xAB", "\xE6\xB0\xB4",
    "\xE6\x9C\xA8", "\xE9\x87\x91", "\xE5\x9C\x9F",
};

// Index 0-6 of the weekday name of `names` that `text` begins with, or -1.
int weekday_prefix(std::string_view text,
                   const std::array<std::string_view, 7>& names = weekday_names);

}  // namespace kalvio
