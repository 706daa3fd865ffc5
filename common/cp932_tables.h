// CP932's characters as the system's converter knows them, in both directions,
// looked up in tables that fill as they are first needed (cp932_tables_posix.cpp).
#pragma once

#include <cstdint>
#include <string>

namespace kalvio {

// The CP932 code of `c`: the byte itself below 100h, lead << 8 | trail for a
// double-byte character, or 0 when CP932 has none (U+0000 aside). A character has a
// code when that code reads back as exactly it, and the characters that Unicode holds
// twice for one CP932 character have it in both forms: U+301C and U+FF5E (8160h),
// U+2016 and U+2225 (8161h), U+2212 and U+FF0D (817Ch), U+00A2 and U+FFE0 (8191h),
// U+00A3 and U+FFE1 (8192h), U+00AC and U+FFE2 (81CAh), U+2014 and U+2015 (815Ch).
std::uint16_t cp932_code(char32_t c);

// Appends the UTF-8 form of the CP932 character (lead, trail), or returns false
// when the pair is no CP932 character.
bool cp932_pair_to_utf8(unsigned char lead, unsigned char trail, std::string& out);

// Whether (lead, trail) is a CP932 character.
bool cp932_pair_exists(unsigned char lead, unsigned char trail);

}  // namespace kalvio
