// Room pklog/basics: what every pklog room shares: its errors and exit statuses, dates with
// years, measure text, and what a command is given.
//
// What every pklog command is given: the log's path, the year rule for its dates, and where its
// report goes. Commands return their exit status and throw PklogError on a failure.
#pragma once

#include <ostream>
#include <string>

#include "log/day_record.hpp"
#include "pklog/basics/log_dates.hpp"

namespace pk::pklog {

struct CommandContext {
  std::string logPath;
  YearRule rule;
  std::ostream& out;
  std::ostream& err;  // what the command has to say beside its report: conflicts, notes
};

// "2026-03-15 (day 74)", or "day 400" for a record that has no date.
std::string dayLabel(DayNumber day, const YearRule& rule);

// "miles 5, time 40, feel 7, weight 160"
std::string recordText(const DayRecord& record);

}  // namespace pk::pklog
