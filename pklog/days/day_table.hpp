// Aligned tables: the days as show prints them, and the rows of any table pklog prints.
#pragma once

#include <string>
#include <vector>

#include "pklog/days/log_days.hpp"

namespace pk::pklog {

// The rows, headings first, one line each: the first column to the left and at least
// firstWidth wide, every other to the right two blanks after the one before; each column as wide
// as its widest entry.
std::string alignedColumns(const std::vector<std::vector<std::string>>& rows,
                           std::size_t firstWidth = 0);

// Columns date, day, miles, time, feel, weight, two blanks apart; numbers to the right.
std::string dayTable(const std::vector<LogDay>& days);

// The date column of a day: YYYY-MM-DD, or empty for a record beyond 365.
std::string dateField(const LogDay& day);

}  // namespace pk::pklog
