// Days for the chart tests: a run of consecutive dates, each with its miles or never written.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <vector>

#include "pklog/pictures/plot_series.hpp"

namespace pk::test {

// Consecutive days from `first`, each with the given miles (and a feel, so that a 0 is a rest day
// rather than a day that holds only a weight) or never written.
inline std::vector<pklog::DatedRecord> milesFrom(std::chrono::sys_days first,
                                                 const std::vector<std::optional<int>>& miles) {
  std::vector<pklog::DatedRecord> days;
  for (std::size_t i = 0; i < miles.size(); ++i) {
    std::optional<DayRecord> record;
    if (miles[i]) record = DayRecord{static_cast<std::int16_t>(*miles[i]), 0, 0, 5};
    days.push_back(pklog::DatedRecord{first + std::chrono::days{static_cast<int>(i)}, record});
  }
  return days;
}

}  // namespace pk::test
