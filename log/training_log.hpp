// The log file "training.log" in the current directory: one 128-byte record per day number, record
// n at byte (n - 1) * 128, miles, weight, time and feel as little-endian signed 16-bit values in
// bytes 0 to 7, bytes 8 to 127 the year those values belong to (log/record_stamp.hpp), its older
// years kept in archives beside it. Every fault is a run-time error.
#pragma once

#include <span>

#include "calendar/day_number.hpp"
#include "log/day_record.hpp"

namespace pk {

inline constexpr const char* kLogFileName = "training.log";

struct TrainingLog {
  // Opens the log for reading and writing, creating it empty when it is missing.
  static void open();
  // Once it returns, the record is on the storage device.
  static void writeDay(DayNumber day, const DayRecord& record);
  // A record wholly or partly beyond the end of the file reads with zeros in the missing bytes.
  static DayRecord readDay(DayNumber day);
  // Days `first` to `first` + size - 1 by the same rule, in one transfer rather than one a day.
  static void readDays(DayNumber first, std::span<DayRecord> records);
  // Closing a closed log does nothing.
  static void close();
  static bool isOpen();
};

}  // namespace pk
