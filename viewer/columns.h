// Column widths shared by the lines of the listing.
#pragma once

#include <cstddef>
#include <string_view>

namespace kalvio {

// The width of the separator, the title line and an entry line of a short text.
inline constexpr std::size_t line_width = 79;

inline constexpr std::string_view entry_indent = "        ";
inline constexpr std::size_t entry_text_width = line_width - entry_indent.size();  // padded to
static_assert(entry_text_width == 71);

}  // namespace kalvio
