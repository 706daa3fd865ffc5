// Expected UTF-8 text in tests: u8"" literals are not converted to CP932.
#pragma once

#include <string>

namespace kalvio::testing {

inline std::string utf8(const char8_t* text) { return reinterpret_cast<const char*>(text); }

}  // namespace kalvio::testing
