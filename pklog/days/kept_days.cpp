// Gathering the kept days: a day of a year appears once, from the log when the log holds that
// year at that day, since the log's copy is the one the diary reads and writes.
#include "pklog/days/kept_days.hpp"

#include <algorithm>
#include <tuple>

namespace pk::pklog {

namespace {

struct Candidate {
  int year;
  DayNumber day;
  DayRecord record;
};

bool passes(const Candidate& c, const DayFilter& filter, bool hasDate) {
  if (!filter.from && !filter.to) return true;
  if (!hasDate) return false;
  const auto key = std::make_pair(c.year, c.day);
  if (filter.from && key < std::make_pair(filter.from->year, filter.from->day)) return false;
  if (filter.to && key > std::make_pair(filter.to->year, filter.to->day)) return false;
  return true;
}

}  // namespace

std::vector<LogDay> keptDays(const KeptLog& kept, const LogToday& today, const YearChoice& choice,
                             const DayFilter& filter) {
  const auto wanted = [&](int year) {
    return choice.allYears || !choice.year || *choice.year == year;
  };
  std::vector<Candidate> candidates;
  // The years the log holds at each day, so that an archive's copy of the same day and year
  // does not show twice.
  std::vector<std::optional<int>> logYears(kept.log.records.size());
  const LogDate began = stampsBeganOf(kept.log.records, kept.log.modified, today);
  for (std::size_t i = 0; i < kept.log.records.size(); ++i) {
    const auto day = static_cast<DayNumber>(i + 1);
    const RecordBytes& bytes = kept.log.records[i];
    const DayRecord record = decodeRecord(bytes);
    logYears[i] = recordYear(bytes, day, began, choice.year);
    if (!isWritten(record) && !filter.all) continue;
    const int year = logYears[i].value_or(choice.year.value_or(entryYear(day, today)));
    if (!wanted(year)) continue;
    candidates.push_back({year, day, record});
  }
  if (choice.year || choice.allYears) {
    for (const auto& [year, archive] : kept.archives) {
      if (!wanted(year)) continue;
      for (std::size_t i = 0; i < archive.records.size(); ++i) {
        const DayRecord record = decodeRecord(archive.records[i]);
        if (!isWritten(record)) continue;
        if (i < logYears.size() && logYears[i] == year) continue;
        candidates.push_back({year, static_cast<DayNumber>(i + 1), record});
      }
    }
  }
  std::vector<LogDay> days;
  for (const Candidate& c : candidates) {
    const std::optional<CalendarDate> date =
        dateOfDay(c.day, YearRule{today.year, today.day, c.year});
    if (passes(c, filter, date.has_value())) days.push_back(LogDay{c.day, c.record, date});
  }
  std::stable_sort(days.begin(), days.end(), [](const LogDay& a, const LogDay& b) {
    if (a.date.has_value() != b.date.has_value()) return a.date.has_value();
    if (!a.date) return a.day < b.day;
    return std::make_tuple(a.date->year, a.day) < std::make_tuple(b.date->year, b.day);
  });
  return days;
}

}  // namespace pk::pklog
