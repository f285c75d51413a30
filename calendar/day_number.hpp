// Date text to a day of the year, on a calendar whose February always has 28 days.
#pragma once

#include <string_view>

#include "log/day_record.hpp"

namespace pk {

// Understands m/d, mm/dd, mm/dd/yy and mm-dd-yyyy; any other text also gives a number, -9 to 433.
DayNumber dayNumberFromText(std::string_view text);

}  // namespace pk
