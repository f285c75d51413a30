// A number with a fixed count of decimals, always with a point: std::to_chars, which no locale
// changes (printf's %f takes the decimal separator of LC_NUMERIC).
#pragma once

#include <string>

namespace pk::pklog {

// 7.25 with 1 decimal: "7.2" (rounded as the value is stored, to the nearest, ties to even).
std::string fixedText(double value, int decimals);

}  // namespace pk::pklog
