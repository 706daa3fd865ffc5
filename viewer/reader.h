// The field scanner of the data file reader.
#pragma once

#include <cstddef>

namespace kalvio {

struct ViewerRun;

// Limit for a whole field (weekday, selector, month, day, title): lines are read
// whole at any length, so such a field is not cut short.
inline constexpr std::size_t whole_field = static_cast<std::size_t>(-1);

// Copies the text before `delimiter` into run.token_buf and returns the position
// just after the delimiter; nullptr when the text ends first or the field has more
// than `limit` characters.
const char* next_field(ViewerRun& run, const char* text, char delimiter, std::size_t limit);

}  // namespace kalvio
