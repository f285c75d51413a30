// The year rules for entries and records, and the choice of where an entry is written.
#include "log/record_years.hpp"

#include <algorithm>

#include "log/record_stamp.hpp"

namespace pk {

int entryYear(DayNumber day, const LogToday& today) {
  return day <= today.day ? today.year : today.year - 1;
}

std::optional<int> recordYear(const RecordBytes& bytes, DayNumber day, const LogToday& today) {
  if (const std::optional<int> stamped = stampedYear(bytes)) return stamped;
  const bool holdsValues =
      std::any_of(bytes.begin(), bytes.begin() + 8, [](std::uint8_t b) { return b != 0; });
  if (!holdsValues) return std::nullopt;
  return entryYear(day, today);
}

EntryPlace placeEntry(std::optional<int> logRecordYear, int entryYear, bool keepNewerInLog) {
  if (!logRecordYear || *logRecordYear == entryYear) return {};
  if (*logRecordYear > entryYear && keepNewerInLog) return {std::nullopt, true};
  return {logRecordYear, false};
}

}  // namespace pk
