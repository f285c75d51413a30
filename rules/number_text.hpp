// The number rules shared by the answers and the calendar: the number at the start of a text,
// and a real value to a 16-bit whole number.
#pragma once

#include <cfloat>
#include <cstdint>
#include <string_view>

namespace pk {

// Values are carried in 80-bit extended precision: a 64-bit significand. Rounding a quotient
// such as (9 - 1.2) / 0.4 depends on it.
using Real = long double;
static_assert(LDBL_MANT_DIG == 64,
              "number rules need 80-bit extended long double (64-bit significand)");

// The real value of the number at the start of the text, 0 when there is none.
Real numberFromText(std::string_view text);

// Nearest whole number, an exact half to the even neighbour; outside -32768 to 32767 it is
// run-time error 6.
std::int16_t roundToInt16(Real value);

}  // namespace pk
