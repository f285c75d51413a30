// Date text to a day of the year, on a calendar whose February always has 28 days.
#pragma once

#include <cstdint>
#include <string_view>

namespace pk {

// 1 for January 1st to 365 for December 31st (February always has 28 days); date text can give
// -9 to 433, and the log takes 1 to 32767.
using DayNumber = std::int16_t;

// The days of the year on this calendar, and the day numbers that date text can give.
inline constexpr DayNumber kDaysInYear = 365;
inline constexpr DayNumber kFirstDateDay = -9;
inline constexpr DayNumber kLastDateDay = 433;

// Understands m/d, mm/dd, mm/dd/yy and mm-dd-yyyy; any other text also gives a number, -9 to 433.
DayNumber dayNumberFromText(std::string_view text);

}  // namespace pk
