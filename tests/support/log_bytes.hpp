// The log's file form as the tests know it, written here apart from the program's own code so that
// it checks that code rather than repeating it: one 128-byte record per day, record n at byte
// (n - 1) x 128, bytes 0-7 miles, weight, time and feel as little-endian 16-bit integers, zeros
// after them.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pk::test {

inline constexpr std::size_t kRecordBytes = 128;
inline constexpr std::size_t kFieldBytes = 8;
inline constexpr std::string_view kLogName = "training.log";

// The four values of a day, in the order the record holds them.
struct LogFields {
  int miles = 0;
  int weight = 0;
  int time = 0;
  int feel = 0;
  friend bool operator==(const LogFields&, const LogFields&) = default;
};
void PrintTo(const LogFields& fields, std::ostream* out);

// Bytes 0-7 of a record; each value is cut to its low 16 bits.
std::string fieldBytes(const LogFields& fields);
// A whole record: the fields, then zeros.
std::string recordBytes(const LogFields& fields);
// A day as the stamp names the day a log's stamps began: the year and the day's record.
struct StampDay {
  int year;
  int day;
};
// Today by the clock, as a stamp names it (February 29th is March 1st's record, 60).
StampDay todayByClock();
// YYYY-MM-DD of record `day` (1 to 365) of `year` by the diary's calendar, whose February always
// has 28 days.
std::string isoDateOfRecord(int year, int day);

// A whole record stamped with `year` as the log's file form lays the stamp out: "PKYR", version 1,
// a zero, the year low byte first, zeros, at 88 the year and day the log's stamps began (today
// by the clock unless given), zeros, and the CRC-32 of bytes 0 to 123 low byte first.
std::string stampedRecordBytes(const LogFields& fields, int year,
                               std::optional<StampDay> began = std::nullopt);
// The year the programs give an entry of record `day` made today, by the clock: a day up to
// today's (on the calendar whose February has 28 days) this year's, a later one last year's.
int entryYearToday(int day);
// The record the diary writes today for `day`: stamped with entryYearToday(day).
std::string diaryRecordBytes(int day, const LogFields& fields);
// `log` after the diary wrote `day` today with `fields`, grown as withDay grows it.
std::string withDiaryEntry(std::string log, int day, const LogFields& fields);
// A log of the days 1, 2, ... in order.
std::string logOf(const std::vector<LogFields>& days);
// `log` after `day` (1-based) was written with `fields`, grown with zeros to hold it as the
// program grows the file.
std::string withDay(std::string log, int day, const LogFields& fields);

// The record of `day` in `log`; none when the log does not hold all of it.
std::optional<std::string> recordOf(std::string_view log, int day);
// The fields of `day`; none when the log does not hold the whole record.
std::optional<LogFields> fieldsOf(std::string_view log, int day);

// The whole log compared byte by byte; a difference is named by its day and offset.
::testing::AssertionResult logIs(const std::optional<std::string>& log, std::string_view expected);

}  // namespace pk::test
