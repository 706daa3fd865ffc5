// The field scanner of the data file reader and the number fields of its lines.
#pragma once

#include <cstddef>
#include <cstring>

#include "common/sjis.h"

namespace kalvio {

struct ViewerRun;

// Limit for a whole field (weekday, selector, month, day, title): lines are read
// whole at any length, so such a field is not cut short.
inline constexpr std::size_t whole_field = static_cast<std::size_t>(-1);

// Copies the text before `delimiter` into run.token_buf and returns the position
// just after the delimiter; nullptr when the text ends first or the field has more
// than `limit` characters.
const char* next_field(ViewerRun& run, const char* text, char delimiter, std::size_t limit);

// The byte that ends the field starting at `p`, or nullptr when the line (a C string)
// ends first. Fields are read in place rather than copied out: numbers stop at the
// delimiter, which is no digit, and texts are compared as the span before it.
inline const char* field_end(const char* p, char delimiter) {
    return std::strchr(p, delimiter);
}

// The usual number field of one or two digits: its value, as atoi16 reads it, and where
// its digits end; nullptr for any other field, which atoi16 reads.
inline const char* short_number(const char* p, int& value) {
    const unsigned d0 = static_cast<unsigned char>(p[0]) - unsigned{'0'};
    if (d0 > 9) return nullptr;
    const unsigned d1 = static_cast<unsigned char>(p[1]) - unsigned{'0'};
    if (d1 > 9) {
        value = static_cast<int>(d0);
        return p + 1;
    }
    if (static_cast<unsigned char>(p[2]) - unsigned{'0'} <= 9) return nullptr;
    value = static_cast<int>(d0 * 10 + d1);
    return p + 2;
}

// A number field's value as number_field_end reads it.
inline int number_value(const char* p) {
    int value;
    return short_number(p, value) ? value : atoi16(p);
}

}  // namespace kalvio
