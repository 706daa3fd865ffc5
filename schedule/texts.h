// Texts every program that reads the data file says alike (CP932 once compiled).
#pragma once

#include <string_view>

namespace kalvio::schedule_texts {

// "%s が開けないよぉ。（理由）": the data file can't be opened.
inline constexpr std::string_view open_failure = " が開けないよぉ。";

}  // namespace kalvio::schedule_texts
