// Written days gathered by week (ISO weeks, Monday first), by calendar month or by year: how many,
// the totals of miles and time, the mean feel and the first and last weight; and the same over
// all of them.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "pklog/days/log_days.hpp"

namespace pk::pklog {

struct PeriodTotals {
  std::string period;  // "2026-W11" or "2026-03"
  int days = 0;
  long miles = 0;
  long time = 0;
  std::optional<double> meanFeel;  // of the days whose feel is not 0
  std::optional<int> firstWeight;  // of the days whose weight is not 0
  std::optional<int> lastWeight;
};

enum class SummaryPeriod { kWeek, kMonth, kYear };

// From days in date order, records without a date left out.
std::vector<PeriodTotals> periodTotals(const std::vector<LogDay>& days, SummaryPeriod by);

// All of the days together, as the period "total".
PeriodTotals overallTotals(const std::vector<LogDay>& days);

// The periods, then a row of their total.
std::string periodTable(const std::vector<PeriodTotals>& periods, const PeriodTotals& total);

}  // namespace pk::pklog
