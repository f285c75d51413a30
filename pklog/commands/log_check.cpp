// Problems are what the diary never writes: a record cut short, bytes after the four numbers that
// are no year stamp, a year still to come, data beyond the year's last day, a feel off its scale,
// a negative measure. Beside the log: a temporary file that a killed pklog left, and archives
// whose records are of another year or disagree with the log's record of their year, and the
// conflict copies a synced folder made of the log, its archives or the record of activities.
#include "pklog/commands/log_check.hpp"

#include <algorithm>
#include <memory>
#include <string_view>

#include "log/archive_name.hpp"
#include "log/conflict_copies.hpp"
#include "log/log_failure.hpp"
#include "log/new_file.hpp"
#include "log/record_stamp.hpp"
#include "log/record_years.hpp"
#include "pklog/activities/activity_store.hpp"
#include "pklog/basics/log_failure_text.hpp"
#include "pklog/commands/log_merge.hpp"
#include "pklog/days/log_archives.hpp"
#include "pklog/days/log_days.hpp"

namespace pk::pklog {

namespace {

bool padIsZero(const RecordBytes& bytes) {
  return std::all_of(bytes.begin() + 8, bytes.end(), [](std::uint8_t b) { return b == 0; });
}

// "2026-03-15 (day 74)" in the record's own year, or "day 400".
std::string labelIn(const CommandContext& context, DayNumber day, std::optional<int> year) {
  return dayLabel(day, YearRule{context.rule.thisYear, context.rule.today,
                                year ? year : context.rule.pinnedYear});
}

// Whether the record's stamp names a year to come, or a day after today in this one.
bool isFuture(std::optional<int> stamped, DayNumber day, const CommandContext& context) {
  if (!stamped) return false;
  return *stamped > context.rule.thisYear ||
         (*stamped == context.rule.thisYear && day > context.rule.today && day <= kDaysInYear);
}

// Each archive beside the log: its records must be of its year, and where the log holds that
// year at a day too, the two must hold the same numbers.
void checkArchives(const CommandContext& context, const LogFile& logFile, const LogSnapshot& log,
                   std::vector<std::string>& problems, std::ostream& out) {
  const LogDate began =
      stampsBeganOf(log.records, log.modified, {context.rule.thisYear, context.rule.today});
  for (const int year : archiveYears(context.logPath)) {
    const std::string path = archivePath(context.logPath, year);
    LogSnapshot snapshot;
    try {
      LogFile archive = openedLog(path);
      if (isSameFile(archive, logFile)) throwLogFailure(LogStep::kIsTheLog, 0);
      snapshot = readLog(archive, true);
    } catch (const LogFailure& failure) {
      // One archive that cannot be read is a problem of its own; the others are still checked.
      problems.push_back(logFailureText(path, failure));
      continue;
    }
    int written = 0;
    if (snapshot.size % kRecordSize != 0) {
      problems.push_back(path + ": the last record, " + std::to_string(snapshot.records.size()) +
                         ", is cut short");
    }
    for (std::size_t i = 0; i < snapshot.records.size(); ++i) {
      const auto day = static_cast<DayNumber>(i + 1);
      const RecordBytes& bytes = snapshot.records[i];
      const DayRecord record = decodeRecord(bytes);
      const std::optional<int> stamped = stampedYear(bytes);
      if (!isWritten(record) && !stamped) continue;
      if (isWritten(record)) ++written;
      const std::string where = path + ", record " + labelIn(context, day, year) + ": ";
      if (!stamped) {
        problems.push_back(where + "no year stamp");
        continue;
      }
      if (*stamped != year) {
        problems.push_back(where + "stamped " + std::to_string(*stamped) + ", not " +
                           std::to_string(year));
        continue;
      }
      if (i >= log.records.size()) continue;
      const RecordBytes& logBytes = log.records[i];
      if (recordYear(logBytes, day, began, context.rule.pinnedYear) == year &&
          decodeRecord(logBytes) != record) {
        problems.push_back(where + recordText(record) + ", but the log holds " +
                           recordText(decodeRecord(logBytes)) + " for that day");
      }
    }
    out << path << ": " << snapshot.size << " bytes, " << snapshot.records.size() << " records, "
        << written << " written\n";
  }
}

// The temporary files beside the log that a pklog killed before it gave them their names left
// (or that one at work now has not named yet). Nothing refers to them.
void addLeftTemporaryFiles(const std::string& logPath, std::vector<std::string>& problems) {
  const std::string directory = directoryOf(logPath);
  std::vector<std::string> names;
  try {
    for (std::string& name : namesIn(directory))
      if (name.starts_with(kTemporaryPrefix)) names.push_back(std::move(name));
  } catch (const LogFailure&) {
    return;  // the log was read from it; its other names are beside the point
  }
  std::sort(names.begin(), names.end());
  for (const std::string& name : names)
    problems.push_back(directory + "/" + name +
                       ": a temporary file of a pklog that did not finish; remove it");
}

// The version of a file that a synced folder set aside when both machines had changed it: its days
// are in no file the programs read.
void addConflictCopies(const std::string& logPath, std::vector<std::string>& problems) {
  std::vector<ConflictCopy> copies;
  try {
    copies = conflictCopiesOf(logPath, {activityStorePath(logPath)});
  } catch (const LogFailure&) {
    return;  // as for the temporary files
  }
  for (const ConflictCopy& copy : copies) {
    problems.push_back(copy.path + ": a conflict copy of " + copy.original +
                       ", set aside by a synced folder; pklog merge --conflicts folds it in");
  }
}

}  // namespace

int runCheck(const CommandContext& context) {
  LogFile log = openedLog(context.logPath);
  const LogSnapshot snapshot = readLog(log, true);
  std::vector<std::string> problems;
  int written = 0;
  const LogDate began = stampsBeganOf(snapshot.records, snapshot.modified,
                                      {context.rule.thisYear, context.rule.today});

  const off_t cut = snapshot.size % kRecordSize;
  constexpr off_t kLargest = off_t{kLastRecord} * kRecordSize;
  if (snapshot.size > kLargest) {
    problems.push_back(std::to_string(snapshot.size - kLargest) +
                       " bytes beyond record 32767, the last one a day number reaches");
  } else if (cut != 0) {
    problems.push_back("the last record, " + std::to_string(snapshot.records.size()) +
                       ", is cut short: " + std::to_string(cut) + " of 128 bytes");
  }
  for (std::size_t i = 0; i < snapshot.records.size(); ++i) {
    const auto day = static_cast<DayNumber>(i + 1);
    const RecordBytes& bytes = snapshot.records[i];
    const DayRecord record = decodeRecord(bytes);
    const std::optional<int> stamped = stampedYear(bytes);
    const std::string where =
        "record " + labelIn(context, day, recordYear(bytes, day, began, context.rule.pinnedYear)) +
        ": ";
    if (isWritten(record)) ++written;
    if (!stamped && !padIsZero(bytes)) {
      problems.push_back(where + "bytes 8 to 127 are not zero and no year stamp: its year is " +
                         "unknown");
    }
    if (isFuture(stamped, day, context)) {
      problems.push_back(where + "stamped with a date after today");
    }
    if (day > kDaysInYear && isWritten(record)) {
      problems.push_back(where + "data beyond day 365: " + recordText(record));
    }
    // A feel of 0 is a day recorded without one, as a weigh-in alone leaves it.
    if (record.feel != 0 && (record.feel < 1 || record.feel > 10)) {
      problems.push_back(where + "feel " + std::to_string(record.feel) + " outside 1 to 10");
    }
    const std::pair<const char*, std::int16_t> measures[] = {
        {"miles", record.miles}, {"time", record.time}, {"weight", record.weight}};
    for (const auto& [name, value] : measures) {
      if (value < 0)
        problems.push_back(where + name + " " + std::to_string(value) + " is negative");
    }
  }

  addLeftTemporaryFiles(log.path(), problems);
  addConflictCopies(log.path(), problems);

  context.out << log.path() << ": " << snapshot.size << " bytes, " << snapshot.records.size()
              << " records, " << written << " written\n";
  checkArchives(context, log, snapshot, problems, context.out);
  for (const std::string& problem : problems)
    context.out << problem << "\n";
  context.out << (problems.empty() ? std::string("no problems")
                                   : std::to_string(problems.size()) +
                                         (problems.size() == 1 ? " problem" : " problems"))
              << "\n";
  return problems.empty() ? 0 : 1;
}

}  // namespace pk::pklog
