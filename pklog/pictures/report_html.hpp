// A year of training as one HTML page: a calendar of the days shaded by miles, weekly miles, the
// weight line, feel by week, the monthly totals, and this year beside last year where the log
// holds both. Self-contained and without scripts; it prints on A4 and Letter and narrows to a
// phone's width.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "pklog/pictures/plot_series.hpp"

namespace pk::pklog {

struct ReportInput {
  int year = 0;
  std::vector<DatedRecord> days;      // January 1st to December 31st of the year
  std::vector<DatedRecord> lastYear;  // the year before, the same way; compared when written
  std::optional<double> target;       // miles a week to reach
  std::chrono::sys_days today{};      // for the weeks begun and the weeks left of the year
};

std::string reportHtml(const ReportInput& input);

}  // namespace pk::pklog
