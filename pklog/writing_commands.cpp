// add and import. A record is read again as it is written, under its lock, so that what the
// diary wrote meanwhile at that day is judged and kept, not what was there when the command
// started.
#include "pklog/writing_commands.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "log/log_failure.hpp"
#include "log/log_file.hpp"
#include "pklog/log_backup.hpp"
#include "pklog/log_days.hpp"
#include "pklog/log_failure_text.hpp"
#include "pklog/pklog_error.hpp"
#include "pklog/text_source.hpp"

namespace pk::pklog {

namespace {

// lstat does not follow a link, so a link whose target is gone still counts as a log here, and
// runImport tries to open it instead of taking the log as empty.
bool logExists(const std::string& path) {
  struct stat status {};
  return ::lstat(path.c_str(), &status) == 0;
}

enum class Outcome { kWrite, kUnchanged, kConflict };

// The order matters: a row that would change nothing is unchanged even under overwrite, and
// overwrite only turns a conflict into a write. runImport uses this both for its plan and again on
// the stored record.
Outcome outcomeOf(const DayRecord& current, const ImportRow& row, bool overwrite) {
  if (withRow(current, row) == current) return Outcome::kUnchanged;
  if (conflictsWith(current, row) && !overwrite) return Outcome::kConflict;
  return Outcome::kWrite;
}

}  // namespace

int runAdd(const CommandContext& context, const AddRequest& request) {
  const ImportRow row{
      0, request.date.day, request.miles, request.time, request.feel, request.weight};
  LogFile log(context.logPath, LogAccess::kWrite);
  DayRecord current;
  DayRecord next;
  // Both records are kept outside the callback so that the message below tells of the record
  // judged at the moment of writing. Returning nothing leaves the day as it is stored.
  log.updateRecord(row.day, [&](const DayRecord& stored) -> std::optional<DayRecord> {
    current = stored;
    next = withRow(stored, row);
    if (next == current) return std::nullopt;
    return next;
  });
  // The day is named in the year it was given with.
  const std::string label =
      dayLabel(row.day, YearRule{context.rule.thisYear, context.rule.today, request.date.year});
  if (next == current) {
    context.out << label << ": " << recordText(next) << " (unchanged)\n";
    return 0;
  }
  context.out << label << ": " << recordText(next) << "\n";
  return 0;
}

int runImport(const CommandContext& context, const ImportOptions& options) {
  const std::string name = options.source == "-" ? "stdin" : options.source;
  std::vector<ImportRow> rows;
  {
    // The block closes the source once its rows are read, and all of them are read before the log
    // is opened or a backup made.
    InputFile source(options.source, name, kImportLimit);
    rows = readImportRows(source, name, context.rule);
  }

  // The plan, against the log as it is now; a missing log is an empty one and is not created
  // unless something is to be written.
  std::optional<LogFile> reading;
  if (logExists(context.logPath)) reading.emplace(context.logPath, LogAccess::kRead);
  const LogSnapshot snapshot = reading ? readLog(*reading) : LogSnapshot{};
  const auto plannedRecord = [&](DayNumber day) {
    // Days count from 1: day 1 is record 0. A day past the end of the snapshot, or any day when
    // there is no log, is judged as a blank record.
    const auto index = static_cast<std::size_t>(day - 1);
    return index < snapshot.records.size() ? decodeRecord(snapshot.records[index]) : DayRecord{};
  };
  // This count decides whether the log is opened for writing at all, and is the total named if a
  // write fails midway.
  int toWrite = 0;
  for (const ImportRow& row : rows)
    if (outcomeOf(plannedRecord(row.day), row, options.overwrite) == Outcome::kWrite) ++toWrite;

  const bool writing = !options.dryRun && toWrite > 0;
  std::optional<std::string> backup;
  // The backup is taken before the log is opened for writing, and only where a log exists to be
  // saved.
  if (writing && reading) {
    backup = takeBackup(*reading, std::nullopt);
    context.out << "backup: " << *backup << "\n";
  }
  // The snapshot stays usable after this, so plannedRecord still works in the loop below.
  reading.reset();
  std::optional<LogFile> log;
  // From here on an empty log means that nothing is written: a dry run, or a plan without writes.
  if (writing) log.emplace(context.logPath, LogAccess::kWrite);

  int written = 0;
  int unchanged = 0;
  int conflicts = 0;
  for (const ImportRow& row : rows) {
    // The planned record and outcome stand only when nothing is written. Otherwise the callback
    // replaces both with what it finds stored, so the final counts can differ from the plan: of 3
    // planned writes, one day changed meanwhile may end as 2 written and 1 conflict.
    DayRecord current = plannedRecord(row.day);
    Outcome outcome = outcomeOf(current, row, options.overwrite);
    if (log) {
      try {
        log->updateRecord(row.day, [&](const DayRecord& stored) -> std::optional<DayRecord> {
          current = stored;
          outcome = outcomeOf(stored, row, options.overwrite);
          if (outcome != Outcome::kWrite) return std::nullopt;
          return withRow(stored, row);
        });
      } catch (const LogFailure& failure) {
        // Rows already written stay written. A failure on the third of 5 planned writes reports 2
        // of 5, and names the backup if one was taken.
        dataError(logFailureText(context.logPath, failure) + " (" + std::to_string(written) +
                  " of " + std::to_string(toWrite) + " records were written before it" +
                  (backup ? "; " + *backup + " holds the log as it was)" : ")"));
      }
    }
    const DayRecord next = withRow(current, row);
    const std::string where =
        "line " + std::to_string(row.line) + ", " + dayLabel(row.day, context.rule) + ": ";
    switch (outcome) {
      case Outcome::kUnchanged:
        ++unchanged;
        break;
      case Outcome::kConflict:
        ++conflicts;
        context.out << "conflict: " << where << "the log holds " << recordText(current)
                    << "; the file gives " << recordText(next) << "\n";
        break;
      case Outcome::kWrite:
        // A conflicting row gets here only under overwrite, so the values it replaces are printed.
        if (conflictsWith(current, row)) {
          context.out << (log ? "overwritten: " : "to overwrite: ") << where << "was "
                      << recordText(current) << "\n";
        }
        // In a dry run this counts the rows that would be written.
        ++written;
        break;
    }
  }
  context.out << written
              << (log              ? " written, "
                  : options.dryRun ? " to write, "
                                   : " written, ")
              << unchanged << " unchanged, " << conflicts
              << (conflicts == 1 ? " conflict" : " conflicts")
              << (options.dryRun ? " (dry run: nothing written)" : "") << "\n";
  return 0;
}

}  // namespace pk::pklog
