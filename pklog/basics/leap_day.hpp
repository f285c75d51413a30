// Whether a date pklog was given names February 29th, which shares March 1st's record.
#pragma once

#include <string_view>

namespace pk::pklog {

// YYYY-02-29, or a diary form whose month is 2 and day 29 as written (2/29, 02-29-2028).
bool namesFebruary29(std::string_view text);

}  // namespace pk::pklog
