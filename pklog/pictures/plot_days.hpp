// The written days of the log and its archives by calendar date, for the charts and the report:
// the one place that asks which year a record belongs to, so that the pictures follow the same
// rules as show and summary.
#pragma once

#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "log/day_record.hpp"
#include "pklog/basics/log_dates.hpp"
#include "pklog/pictures/plot_series.hpp"

namespace pk::pklog {

class DatedDays {
 public:
  DatedDays() = default;
  explicit DatedDays(std::map<std::chrono::sys_days, DayRecord> written)
      : written_(std::move(written)) {}

  // Every written day of the log (read only, never created) and of its archives, each in the year
  // its values belong to; the log's records without a year stamp in the rule's pinned year, or
  // by the entry rule when none is pinned.
  // Only the archives of `years` (first and last, inclusive) are read, where a picture asks for
  // fewer years than are kept.
  static DatedDays read(const std::string& logPath, const YearRule& rule,
                        std::optional<std::pair<int, int>> years = std::nullopt);

  // The first and last written day, of all years or of one.
  std::optional<std::chrono::sys_days> firstWritten(std::optional<int> year = std::nullopt) const;
  std::optional<std::chrono::sys_days> lastWritten(std::optional<int> year = std::nullopt) const;
  // Every day from `from` to `to`, with its record where one was written.
  std::vector<DatedRecord> range(std::chrono::sys_days from, std::chrono::sys_days to) const;

 private:
  std::map<std::chrono::sys_days, DayRecord> written_;
};

std::chrono::sys_days toSysDays(const CalendarDate& date);

}  // namespace pk::pklog
