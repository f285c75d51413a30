// The days of every year the log and its archives keep: each record dated in the year its values
// belong to, so that last year's days keep their own dates once a new year has begun.
#pragma once

#include <map>
#include <optional>
#include <vector>

#include "log/record_years.hpp"
#include "pklog/days/log_days.hpp"

namespace pk::pklog {

// The log and the archives beside it, read whole.
struct KeptLog {
  LogSnapshot log;
  std::map<int, LogSnapshot> archives;  // by year
};

// Which years are shown: by default the log's records, each in its own year; `year`: that
// year's records wherever they are kept (the log's where it holds that year at a day, the
// archive's otherwise), the log's records without a stamp taken as that year's, as before stamps
// were kept; `allYears`: every year's.
struct YearChoice {
  std::optional<int> year;
  bool allYears = false;
};

// In date order, then the records beyond 365 (which have no date) by year and number. `filter`'s
// `all` adds the log's records never written, dated by the entry rule.
std::vector<LogDay> keptDays(const KeptLog& kept, const LogToday& today, const YearChoice& choice,
                             const DayFilter& filter);

}  // namespace pk::pklog
