// A measure's text to its 16-bit value by the diary's own number rules, for text that is wholly
// a number: what the diary stores for the same answer, or nothing where the diary would store
// something other than the number written.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace pk::pklog {

// Blanks around a decimal number (sign, digits with a point, an exponent after E, e, D or d) or
// a based one (&H1F, &O17, &B101, &17); rounded to the nearest whole number, halves to even.
// Nothing for any other text, or a value outside -32768 to 32767; `why` then says which.
std::optional<std::int16_t> readMeasure(std::string_view text, std::string& why);

}  // namespace pk::pklog
