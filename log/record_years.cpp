// The year rules for entries and records, and the choice of where an entry is written.
#include "log/record_years.hpp"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "calendar/today_text.hpp"

#include "log/record_stamp.hpp"

namespace pk {

// If today is day 10 of 2025, day 10 belongs to 2025 and day 11 to 2024.
int entryYear(DayNumber day, const LogToday& today) {
  return day <= today.day ? today.year : today.year - 1;
}

// A valid stamp wins over everything else, even when the four values are zero, so a stamped day of
// zeros still has a year.
std::optional<int> recordYear(const RecordBytes& bytes, DayNumber day, const LogDate& stampsBegan,
                              std::optional<int> unstampedYear) {
  if (const std::optional<int> stamped = stampedYear(bytes)) return stamped;
  const bool holdsValues =
      std::any_of(bytes.begin(), bytes.begin() + 8, [](std::uint8_t b) { return b != 0; });
  if (!holdsValues) return std::nullopt;
  return unstampedYear ? *unstampedYear : entryYear(day, stampsBegan);
}

LogDate stampsBeganOf(const std::vector<RecordBytes>& records, std::time_t modified,
                      const LogToday& today) {
  bool holdsValues = false;
  for (const RecordBytes& bytes : records) {
    // The first stamp found settles the answer, which lets stampsBeganInLog stop reading there.
    if (const std::optional<LogDate> began = stampsBeganIn(bytes)) return *began;
    // Day 1 and today only fill the parameters: what counts is whether a year comes back, not
    // which.
    holdsValues = holdsValues || recordYear(bytes, 1, today).has_value();
  }
  return holdsValues ? logDateAt(modified) : today;
}

// The date goes through text so that dayNumberFromText numbers it just as it does in logToday.
LogDate logDateAt(std::time_t when) {
  std::tm local{};
  if (localtime_r(&when, &local) == nullptr) return LogDate{1970, 1};
  char text[48];
  std::snprintf(text, sizeof text, "%02d-%02d-%04d", local.tm_mon + 1, local.tm_mday,
                local.tm_year + 1900);
  return LogDate{local.tm_year + 1900, dayNumberFromText(text)};
}

LogToday logToday() {
  // mm-dd-yyyy: the year follows the second hyphen.
  const std::string text = todayText();
  return LogToday{std::atoi(text.c_str() + text.rfind('-') + 1), dayNumberFromText(text)};
}

// With 2024 in the log, a 2025 entry sends the old record to the 2024 archive. With the years
// swapped, keepNewerInLog decides which of the two is archived.
EntryPlace placeEntry(std::optional<int> logRecordYear, int entryYear, bool keepNewerInLog) {
  if (!logRecordYear || *logRecordYear == entryYear) return {};
  if (*logRecordYear > entryYear && keepNewerInLog) return {std::nullopt, true};
  return {logRecordYear, false};
}

}  // namespace pk
