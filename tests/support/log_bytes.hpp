// The log's file form as the tests know it, written here apart from the program's own code so that
// it checks that code rather than repeating it: one 128-byte record per day, record n at byte
// (n - 1) x 128, bytes 0-7 miles, weight, time and feel as little-endian 16-bit integers, zeros
// after them.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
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
// a zero, the year low byte first, zeros (no write time), at 88 the year and day the log's stamps
// began (today by the clock unless given), zeros (no writer), and the CRC-32 of bytes 0 to 123
// low byte first. As a program wrote it before write times, or as it carried such a record.
std::string stampedRecordBytes(const LogFields& fields, int year,
                               std::optional<StampDay> began = std::nullopt);
// The same record as a program writes it during the test: at 16-23 the write time, at 92-99 the
// writer's identity. Only logIs compares it: the time is checked to lie within the test's own
// clock window and the identity to be this machine's user's (writerIdentity), and the record is
// then compared byte for byte with those two values in it.
std::string writtenRecordBytes(const LogFields& fields, int year,
                               std::optional<StampDay> began = std::nullopt);
// The writer identity the programs write on this machine for this user, derived here by the
// rule the manual gives: FNV-1a 64 of "pacekeeper writer\n", the first line of /etc/machine-id
// (else /var/lib/dbus/machine-id, else the host name), "\n" and the user id in decimal.
std::uint64_t writerIdentity(uid_t user = getuid());
// `log` with the records written during the test expected to name `writer` instead: another
// user's, or 0 where the program could not read the machine's id.
std::string withWriter(std::string log, std::uint64_t writer);
// `log` with each record that has a write time made as writtenRecordBytes makes it: the records
// one run wrote, to compare with another run's through logIs.
std::string asWrittenHere(std::string log);
// A record's write time and writer as bytes 16-23 and 92-99 hold them; none when not stamped.
struct WriteMarkSeen {
  std::int64_t time;
  std::uint64_t writer;
};
std::optional<WriteMarkSeen> writeMarkOf(std::string_view record);
// The year the programs give an entry of record `day` made today, by the clock: a day up to
// today's (on the calendar whose February has 28 days) this year's, a later one last year's.
int entryYearToday(int day);
// The record the diary writes today for `day`: stamped with entryYearToday(day), written now.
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

// The whole log compared byte by byte; a difference is named by its day and offset. A record
// `expected` holds as writtenRecordBytes makes it matches one written during the test: a write
// time from the start of the test to a few seconds past now (each rewrite of a record within one
// second moves it a second on), this writer's identity, then every byte.
::testing::AssertionResult logIs(const std::optional<std::string>& log, std::string_view expected);

}  // namespace pk::test
