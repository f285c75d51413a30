// The four measures recorded for a day.
#pragma once

#include <cstdint>

namespace pk {

// In the order the log file stores them.
struct DayRecord {
  std::int16_t miles = 0;
  std::int16_t weight = 0;
  std::int16_t time = 0;
  std::int16_t feel = 0;
  friend bool operator==(const DayRecord&, const DayRecord&) = default;
};

}  // namespace pk
