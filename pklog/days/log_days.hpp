// Room pklog/days: the log and its archives read whole and dated, as day tables and period
// totals, and their backups.
//
// The log read whole for the commands that look at it: its records, which of them are written,
// and the days in date order with their dates.
#pragma once

#include <sys/types.h>

#include <ctime>
#include <optional>
#include <vector>

#include "log/day_record.hpp"
#include "log/log_file.hpp"
#include "log/record_format.hpp"
#include "pklog/basics/log_dates.hpp"

namespace pk::pklog {

struct LogSnapshot {
  off_t size = 0;
  std::time_t modified = 0;          // when the file was last changed
  std::vector<RecordBytes> records;  // record n at index n - 1; a last one cut short zero-filled
};

// The log at `path` opened for reading; a missing one is "no such log file", with how to name it.
LogFile openedLog(const std::string& path);

// Every record of the file. A file longer than the last record a day number reaches is refused
// unless `beyondLastRecord` is set, when only those records are read.
LogSnapshot readLog(LogFile& log, bool beyondLastRecord = false);

// A day is written when any of its four numbers is not 0.
bool isWritten(const DayRecord& record);

struct LogDay {
  DayNumber day;
  DayRecord record;
  std::optional<CalendarDate> date;  // none for records beyond 365
};

struct DayFilter {
  bool all = false;  // every record of the file, not only the written ones
  std::optional<DateInput> from;
  std::optional<DateInput> to;
};

// The days in date order (the year rule's order for records 1 to 365), then the records beyond
// 365 by number; a date range leaves those out, having no dates.
std::vector<LogDay> logDays(const LogSnapshot& log, const YearRule& rule, const DayFilter& filter);

}  // namespace pk::pklog
