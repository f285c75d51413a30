// The days as an aligned table, the one that show prints.
#pragma once

#include <string>
#include <vector>

#include "pklog/log_days.hpp"

namespace pk::pklog {

// Columns date, day, miles, time, feel, weight, two blanks apart; numbers to the right.
std::string dayTable(const std::vector<LogDay>& days);

// The date column of a day: YYYY-MM-DD, or empty for a record beyond 365.
std::string dateField(const LogDay& day);

}  // namespace pk::pklog
