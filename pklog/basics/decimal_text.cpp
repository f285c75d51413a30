// Fixed notation through std::to_chars.
#include "pklog/basics/decimal_text.hpp"

#include <charconv>

namespace pk::pklog {

std::string fixedText(double value, int decimals) {
  // Enough for any double in fixed notation: 309 digits before the point, 17 after, a sign.
  char text[340];
  const std::to_chars_result result =
      std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, decimals);
  return std::string(text, result.ptr);
}

}  // namespace pk::pklog
