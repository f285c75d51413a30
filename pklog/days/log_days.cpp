// Reading the log whole and putting its days in order.
#include "pklog/days/log_days.hpp"

#include <algorithm>
#include <cerrno>

#include "log/log_failure.hpp"
#include "pklog/basics/pklog_error.hpp"

namespace pk::pklog {

namespace {

// The order of a day: its year, then its record.
std::pair<int, int> dateKey(int year, DayNumber day) {
  // Pairs compare by their first member and then their second, so the record number only decides
  // within one year: {2025, 364} comes before {2026, 1}.
  return {year, day};
}

}  // namespace

LogFile openedLog(const std::string& path) {
  try {
    return LogFile(path, LogAccess::kRead);
  } catch (const LogFailure& failure) {
    // Only a file missing at the open step gets the friendlier message. Any other failure, a
    // refused permission for instance, is thrown on unchanged for the caller.
    if (failure.step == LogStep::kOpen && failure.errnoValue == ENOENT) {
      dataError(path +
                ": no such log file; run pklog in the directory that holds it, or name it "
                "with -f FILE");
    }
    throw;
  }
}

LogSnapshot readLog(LogFile& log, bool beyondLastRecord) {
  LogSnapshot snapshot;
  const struct stat status = log.status();
  snapshot.size = status.st_size;
  snapshot.modified = status.st_mtime;
  constexpr off_t kLargest = off_t{kLastRecord} * kRecordSize;
  if (snapshot.size > kLargest && !beyondLastRecord) {
    dataError(log.path() + ": " + std::to_string(snapshot.size) +
              " bytes, longer than the 32767 records a log can hold (pklog check tells more)");
  }
  const off_t readable = std::min(snapshot.size, kLargest);
  // Rounds up, so that a last record cut short still counts: two whole records and one byte more
  // give 3. The size was capped at kLargest just before, which keeps the count within kLastRecord.
  const auto count = static_cast<DayNumber>((readable + kRecordSize - 1) / kRecordSize);
  // In one transfer: 4 MiB at the most, where a record a call would make thousands.
  if (count > 0) snapshot.records = log.readRecords(1, static_cast<std::size_t>(count));
  return snapshot;
}

bool isWritten(const DayRecord& record) {
  return record != DayRecord{};
}

std::vector<LogDay> logDays(const LogSnapshot& log, const YearRule& rule, const DayFilter& filter) {
  std::vector<LogDay> days;
  for (std::size_t i = 0; i < log.records.size(); ++i) {
    const auto day = static_cast<DayNumber>(i + 1);
    const DayRecord record = decodeRecord(log.records[i]);
    if (!filter.all && !isWritten(record)) continue;
    const std::optional<CalendarDate> date = dateOfDay(day, rule);
    // With either bound set, a record without a date is dropped. Both bounds are inclusive, since
    // only keys strictly below `from` or strictly above `to` are skipped.
    if (filter.from || filter.to) {
      if (!date) continue;
      const auto key = dateKey(date->year, day);
      if (filter.from && key < dateKey(filter.from->year, filter.from->day)) continue;
      if (filter.to && key > dateKey(filter.to->year, filter.to->day)) continue;
    }
    days.push_back(LogDay{day, record, date});
  }
  // Record order is not date order, as the rule may give a higher record the earlier year. Dated
  // days come first, by year and record; undated ones follow by number. Testing has_value() first
  // also keeps the last line from reading an absent date.
  std::stable_sort(days.begin(), days.end(), [](const LogDay& a, const LogDay& b) {
    if (a.date.has_value() != b.date.has_value()) return a.date.has_value();
    if (!a.date) return a.day < b.day;
    return dateKey(a.date->year, a.day) < dateKey(b.date->year, b.day);
  });
  return days;
}

}  // namespace pk::pklog
