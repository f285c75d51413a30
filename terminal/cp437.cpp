// Code page 437: the way back from a Unicode code point to the code of its glyph.
#include "terminal/cp437.hpp"

namespace pk {

std::optional<std::uint8_t> cp437FromCodePoint(char32_t codePoint) {
  // Only typed characters come this way, a few at a time: a linear search is plenty.
  for (std::size_t code = 0; code < cp437detail::kCodePoints.size(); ++code) {
    if (cp437detail::kCodePoints[code] == codePoint) return static_cast<std::uint8_t>(code);
  }
  return std::nullopt;
}

}  // namespace pk
