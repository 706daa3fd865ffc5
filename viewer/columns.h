// Column widths shared by the lines of the listing.
#pragma once

#include <cstddef>
#include <string_view>

namespace kalvio {

inline constexpr std::size_t entry_text_width = 71;
inline constexpr std::string_view entry_indent = "        ";

}  // namespace kalvio
