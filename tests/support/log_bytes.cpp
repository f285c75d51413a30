// The log's bytes built and read back field by field.
#include "tests/support/log_bytes.hpp"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <ostream>
#include <utility>

#include <zlib.h>

namespace pk::test {

namespace {

// Low byte first whatever the host's byte order. Negative values take their two's complement form:
// -2 becomes 0xFFFE and is stored as FE FF.
void appendField(std::string& out, int value) {
  const auto bits = static_cast<std::uint16_t>(static_cast<unsigned>(value) & 0xFFFFu);
  out += static_cast<char>(bits & 0xFF);
  out += static_cast<char>(bits >> 8);
}

// The reverse of appendField. Going through unsigned char keeps a byte such as 0xFE from being
// sign-extended before the two are joined, and the last cast restores the sign: FE FF gives 65534,
// then -2. A value beyond 16 bits does not survive the round trip: 40000 reads back as -25536.
// `record` must hold at + 2 bytes.
int fieldAt(std::string_view record, std::size_t at) {
  const auto low = static_cast<unsigned char>(record[at]);
  const auto high = static_cast<unsigned char>(record[at + 1]);
  return static_cast<std::int16_t>(static_cast<std::uint16_t>(low | (high << 8)));
}

}  // namespace

void PrintTo(const LogFields& fields, std::ostream* out) {
  *out << "{miles " << fields.miles << ", weight " << fields.weight << ", time " << fields.time
       << ", feel " << fields.feel << "}";
}

std::string fieldBytes(const LogFields& fields) {
  std::string bytes;
  for (int value : {fields.miles, fields.weight, fields.time, fields.feel})
    appendField(bytes, value);
  return bytes;
}

std::string recordBytes(const LogFields& fields) {
  std::string record = fieldBytes(fields);
  record.resize(kRecordBytes, '\0');
  return record;
}

// Built strictly from front to back, so each append lands at its offset because of what went
// before: fields 0-7, "PKYR" 8-11, version 12, zero 13, year 14-15, start year 88-89, start day
// 90-91, checksum 124-127. Year 2024 (0x07E8) is stored as E8 07.
std::string stampedRecordBytes(const LogFields& fields, int year, std::optional<StampDay> began) {
  const StampDay since = began.value_or(todayByClock());
  std::string record = fieldBytes(fields) + "PKYR";
  record += '\x01';
  // Appended as a character of its own, since a zero inside a string literal would end the text
  // there.
  record += '\0';
  appendField(record, year);
  record.resize(88, '\0');
  appendField(record, since.year);
  appendField(record, since.day);
  record.resize(124, '\0');
  // The record is exactly 124 bytes long here, so the checksum covers all that precedes it and
  // must be taken before its own four bytes are added.
  const auto check = static_cast<std::uint32_t>(
      crc32(0, reinterpret_cast<const Bytef*>(record.data()), static_cast<uInt>(record.size())));
  for (int i = 0; i < 4; ++i)
    record += static_cast<char>((check >> (8 * i)) & 0xFF);
  return record;
}

std::string logOf(const std::vector<LogFields>& days) {
  std::string log;
  log.reserve(days.size() * kRecordBytes);
  for (const LogFields& fields : days)
    log += recordBytes(fields);
  return log;
}

namespace {

// Day 3 starts at byte 256, so an empty log grows to 384 bytes with days 1 and 2 all zeros. A
// longer log keeps its length and its other days. `day` must be at least 1.
std::string withRecord(std::string log, int day, const std::string& record) {
  const std::size_t at = static_cast<std::size_t>(day - 1) * kRecordBytes;
  if (log.size() < at + kRecordBytes) log.resize(at + kRecordBytes, '\0');
  log.replace(at, kRecordBytes, record);
  return log;
}

}  // namespace

std::string withDay(std::string log, int day, const LogFields& fields) {
  return withRecord(std::move(log), day, recordBytes(fields));
}

// The record before each month's first, by the diary's calendar.
constexpr int kMonthStarts[] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334, 365};

// Reads the clock afresh on each call, in local time, so calls on either side of midnight give
// different days.
StampDay todayByClock() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  // February 29th comes out as 60, March 1st's record, as in the diary.
  return StampDay{local.tm_year + 1900, kMonthStarts[local.tm_mon] + local.tm_mday};
}

std::string isoDateOfRecord(int year, int day) {
  int month = 1;
  // Stops at the first month whose last record is not before `day`. Record 59 stops at month 2 and
  // gives February 28th; record 60 goes on to month 3 and gives 60 - 59 = March 1st. The closing
  // 365 in the table ends the search for December.
  while (kMonthStarts[month] < day)
    ++month;
  char text[48];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d", year, month, day - kMonthStarts[month - 1]);
  return text;
}

// Today's own record counts as this year's: when today is record 100 of 2025, day 100 gives 2025
// and day 101 gives 2024.
int entryYearToday(int day) {
  const StampDay today = todayByClock();
  return day <= today.day ? today.year : today.year - 1;
}

// The start of the stamps is left to its default, today, even when the entry itself is stamped
// with last year.
std::string diaryRecordBytes(int day, const LogFields& fields) {
  return stampedRecordBytes(fields, entryYearToday(day));
}

std::string withDiaryEntry(std::string log, int day, const LogFields& fields) {
  return withRecord(std::move(log), day, diaryRecordBytes(day, fields));
}

std::optional<std::string> recordOf(std::string_view log, int day) {
  const std::size_t at = static_cast<std::size_t>(day - 1) * kRecordBytes;
  // For a day below 1 the offset above has wrapped around, which is harmless for an unsigned value
  // because this test returns before it is used.
  if (day < 1 || log.size() < at + kRecordBytes) return std::nullopt;
  return std::string(log.substr(at, kRecordBytes));
}

// Looks at bytes 0-7 alone, so a stamped and an unstamped record with the same values give equal
// fields.
std::optional<LogFields> fieldsOf(std::string_view log, int day) {
  const std::optional<std::string> record = recordOf(log, day);
  if (!record) return std::nullopt;
  return LogFields{fieldAt(*record, 0), fieldAt(*record, 2), fieldAt(*record, 4),
                   fieldAt(*record, 6)};
}

::testing::AssertionResult logIs(const std::optional<std::string>& log, std::string_view expected) {
  if (!log) return ::testing::AssertionFailure() << kLogName << " does not exist";
  // The shared length is compared first, so a wrong byte is reported by its place even when the
  // sizes differ too. Byte 130 is named as day 2, offset 2.
  const std::size_t common = std::min(log->size(), expected.size());
  for (std::size_t at = 0; at < common; ++at) {
    if ((*log)[at] != expected[at]) {
      return ::testing::AssertionFailure()
             << "byte " << at << " (day " << at / kRecordBytes + 1 << ", offset "
             << at % kRecordBytes << ") is " << int(static_cast<unsigned char>((*log)[at]))
             << ", expected " << int(static_cast<unsigned char>(expected[at]));
    }
  }
  if (log->size() != expected.size()) {
    return ::testing::AssertionFailure()
           << "the log holds " << log->size() << " bytes, expected " << expected.size();
  }
  return ::testing::AssertionSuccess();
}

}  // namespace pk::test
