#pragma once

#include <cstdint>

namespace text {

// 1 = French, 2 = English: the row of every text table.
using LanguageId = std::uint8_t;
inline constexpr LanguageId French = 1;
inline constexpr LanguageId English = 2;

} // namespace text
