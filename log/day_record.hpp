// A day of the year and the four measures recorded for it.
#pragma once

#include <cstdint>

namespace pk {

// 1 for January 1st to 365 for December 31st (February always has 28 days); date text can give
// -9 to 433, and the log takes 1 to 32767.
using DayNumber = std::int16_t;

// In the order the log file stores them.
struct DayRecord {
  std::int16_t miles = 0;
  std::int16_t weight = 0;
  std::int16_t time = 0;
  std::int16_t feel = 0;
  friend bool operator==(const DayRecord&, const DayRecord&) = default;
};

}  // namespace pk
