// The log's written days by calendar date, for the charts and the report: the one place that
// decides which year a record belongs to, so that the pictures follow the same rule as show and
// summary.
#pragma once

#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "log/day_record.hpp"
#include "pklog/log_dates.hpp"
#include "pklog/plot_series.hpp"

namespace pk::pklog {

class DatedDays {
 public:
  DatedDays() = default;
  explicit DatedDays(std::map<std::chrono::sys_days, DayRecord> written)
      : written_(std::move(written)) {}

  // The written records of the log (read only, never created), each on its date by the rule.
  static DatedDays read(const std::string& logPath, const YearRule& rule);

  std::optional<std::chrono::sys_days> firstWritten() const;
  std::optional<std::chrono::sys_days> lastWritten() const;
  // Every day from `from` to `to`, with its record where one was written.
  std::vector<DatedRecord> range(std::chrono::sys_days from, std::chrono::sys_days to) const;
  // Whether any day of the year was written.
  bool holdsYear(int year) const;

 private:
  std::map<std::chrono::sys_days, DayRecord> written_;
};

std::chrono::sys_days toSysDays(const CalendarDate& date);

}  // namespace pk::pklog
