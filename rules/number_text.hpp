// The number rules shared by the answers, the calendar and pklog's measures: the number at the
// start of a text, where it ends, and a real value to a 16-bit whole number.
#pragma once

#include <cfloat>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace pk {

// Values are carried in 80-bit extended precision: a 64-bit significand. Rounding a quotient
// such as (9 - 1.2) / 0.4 depends on it.
using Real = long double;
static_assert(LDBL_MANT_DIG == 64,
              "number rules need 80-bit extended long double (64-bit significand)");

enum class NumberForm {
  kNone,         // no digit where a number would start: the value is 0
  kNumber,       // a number, its value as written
  kBadExponent,  // an exponent letter with no digit after it: the value is 0
  kBeyondReach,  // more than 18 digits, an exponent beyond reach, more than 16 bits: 0, though
                 // the text names another value
};

// The number at the start of a text: blanks (space, tab, line feed) skipped, then a decimal
// number (sign, digits with one point, an exponent after E, e, D or d) or a based one ("&", an
// optional H, O, Q or B, digits of that base, read as a 16-bit pattern).
struct ScannedNumber {
  Real value = 0;
  std::size_t start = 0;  // where it starts, after the blanks
  std::size_t end = 0;    // one past its last character
  NumberForm form = NumberForm::kNone;
};
ScannedNumber scanNumber(std::string_view text);

// The real value of the number at the start of the text, 0 when there is none.
Real numberFromText(std::string_view text);

// Nearest whole number, an exact half to the even neighbour; outside -32768 to 32767 it is
// run-time error 6.
std::int16_t roundToInt16(Real value);

}  // namespace pk
