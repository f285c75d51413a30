// add and import. A record is read again as it is written, under its lock, so that what the
// diary wrote meanwhile at that day is judged and kept, not what was there when the command
// started. Each row is a day of its own year: written into the log, or into that year's archive
// when the log holds a later year at that day, another year's values moving into their archive
// first.
#include "pklog/commands/writing_commands.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <set>

#include "log/archive_name.hpp"
#include "log/log_failure.hpp"
#include "log/log_file.hpp"
#include "log/new_file.hpp"
#include "log/system_calls.hpp"
#include "log/year_entries.hpp"
#include "log/year_entry.hpp"
#include "pklog/basics/log_failure_text.hpp"
#include "pklog/basics/pklog_error.hpp"
#include "pklog/commands/activity_import.hpp"
#include "pklog/days/log_archives.hpp"
#include "pklog/days/log_backup.hpp"
#include "pklog/days/log_days.hpp"
#include "pklog/formats/gzip_input.hpp"
#include "pklog/formats/text_source.hpp"

namespace pk::pklog {

namespace {

bool isDirectory(const std::string& path) {
  struct stat status {};
  return path != "-" && systemCalls().fstatat(AT_FDCWD, path.c_str(), &status, 0) == 0 &&
         S_ISDIR(status.st_mode);
}

LogToday todayOf(const CommandContext& context) {
  return LogToday{context.rule.thisYear, context.rule.today};
}

// The rule that names a day in `year`.
YearRule yearRuleOf(const CommandContext& context, int year) {
  return YearRule{context.rule.thisYear, context.rule.today, year};
}

// Where a write that did not simply go into the log went, and what moved.
std::string placeNote(const CommandContext& context, const YearEntryUpdate& update, int year) {
  if (update.intoArchive) {
    return " (in " + archivePath(context.logPath, year) +
           (update.beforeLastYear ? ": a day before the last 365 is not kept in the log)"
                                  : ": the log holds a later year there)");
  }
  if (update.archived) {
    return " (" + std::to_string(*update.archived) + "'s values there kept in " +
           archivePath(context.logPath, *update.archived) + ")";
  }
  return "";
}

}  // namespace

std::optional<std::string> implausibility(const CommandContext& context, const ImportRow& row) {
  if (row.feel && *row.feel != 0 && (*row.feel < 1 || *row.feel > 10)) {
    return "feel " + std::to_string(*row.feel) + " is outside 1 to 10";
  }
  const bool future = row.day <= kDaysInYear &&
                      (row.year > context.rule.thisYear ||
                       (row.year == context.rule.thisYear && row.day > context.rule.today));
  if (future) return dayLabel(row.day, yearRuleOf(context, row.year)) + " is after today";
  return std::nullopt;
}

Outcome outcomeOf(const DayRecord& current, const ImportRow& row, bool overwrite) {
  if (withRow(current, row) == current) return Outcome::kUnchanged;
  if (conflictsWith(current, row) && !overwrite) return Outcome::kConflict;
  return Outcome::kWrite;
}

int runAdd(const CommandContext& context, const AddRequest& request) {
  const ImportRow row{0,
                      request.date.day,
                      request.miles,
                      request.time,
                      request.feel,
                      request.weight,
                      request.date.year};
  if (!request.force) {
    if (const auto why = implausibility(context, row)) dataError(*why + kForceHint);
  }
  LogFile log(context.logPath, LogAccess::kWrite);
  std::size_t stored = 0;
  const YearEntryUpdate update =
      updateYearEntries(
          log, {{row.day, row.year}},
          {stampsBeganInLog(log, todayOf(context)), todayOf(context), context.rule.pinnedYear},
          [&](std::size_t, const DayRecord& before) -> std::optional<DayRecord> {
            const DayRecord next = withRow(before, row);
            if (next == before) return std::nullopt;
            return next;
          },
          stored)
          .front();
  const DayRecord next = withRow(update.before, row);
  context.out << dayLabel(row.day, yearRuleOf(context, row.year)) << ": " << recordText(next)
              << (update.changed ? "" : " (unchanged)") << placeNote(context, update, row.year)
              << "\n";
  return 0;
}

int runImport(const CommandContext& context, const ImportOptions& options) {
  const std::string name = options.source == "-" ? "stdin" : options.source;
  std::vector<ImportRow> rows;
  if (!options.format.format && isDirectory(options.source)) {
    return runActivityImport(context, options, std::nullopt);
  }
  {
    // Unpacked where it is gzip. Activity files and sites' CSVs are told by their content; a
    // file of day rows is read as before.
    ActivityInput input(std::make_unique<InputFile>(options.source, name, kImportLimit), name);
    LookaheadSource source(input);
    if (!options.format.format) {
      if (const auto kind = activityKindOf(input, source)) {
        return runActivityImport(context, options, OpenedActivityFile{source, *kind, name});
      }
    }
    rows = readImportRows(source, name, context.rule, options.format);
  }
  if (!options.force) {
    for (const ImportRow& row : rows) {
      if (const auto why = implausibility(context, row)) {
        dataError(name + ":" + std::to_string(row.line) + ": " + *why + kForceHint);
      }
    }
  }
  DayWrites writes;
  writes.rows = std::move(rows);
  writes.dryRun = options.dryRun;
  writes.overwrite = options.overwrite;
  return writeDays(context, writes);
}

int writeDays(const CommandContext& context, const DayWrites& writes) {
  const std::vector<ImportRow>& rows = writes.rows;
  const auto judge = [&](const DayRecord& current, const ImportRow& row) {
    return writes.judge ? writes.judge(current, row) : outcomeOf(current, row, writes.overwrite);
  };
  const LogToday today = todayOf(context);

  // The plan, against the log and its archives as they are now; a missing log is an empty one
  // and is not created unless something is to be written.
  std::optional<LogFile> reading;
  if (nameExists(context.logPath.c_str())) reading.emplace(context.logPath, LogAccess::kRead);
  // The archives of the rows' years: a row is judged against its own year's values only.
  std::set<int> years;
  for (const ImportRow& row : rows)
    years.insert(row.year);
  const KeptLog kept = reading ? readKeptLog(*reading, years) : KeptLog{};
  const LogDate began = stampsBeganOf(kept.log.records, kept.log.modified, today);
  const auto plannedRecord = [&](const ImportRow& row) {
    const auto index = static_cast<std::size_t>(row.day - 1);
    const RecordBytes logRecord =
        index < kept.log.records.size() ? kept.log.records[index] : RecordBytes{};
    const RecordBytes* archived = nullptr;
    if (const auto archive = kept.archives.find(row.year); archive != kept.archives.end()) {
      if (index < archive->second.records.size()) archived = &archive->second.records[index];
    }
    return yearEntryOf(logRecord, archived, row.day, row.year, began, context.rule.pinnedYear);
  };
  int toWrite = 0;
  std::vector<DayRecord> planned;
  std::vector<Outcome> plannedOutcomes;
  for (const ImportRow& row : rows) {
    planned.push_back(plannedRecord(row));
    plannedOutcomes.push_back(judge(planned.back(), row));
    if (plannedOutcomes.back() == Outcome::kWrite) ++toWrite;
  }

  const bool writing = !writes.dryRun && toWrite > 0;
  std::optional<std::string> backup;
  if (writing && reading) {
    // The archives too: a row of an older year is written there, and --overwrite may change it.
    const std::vector<std::string> copies = takeBackups(*reading, context.logPath, std::nullopt);
    backup = copies.front();
    for (const std::string& copy : copies)
      context.out << "backup: " << copy << "\n";
  }
  reading.reset();
  if (!writes.dryRun && writes.beforeWriting) writes.beforeWriting(planned, plannedOutcomes);
  std::optional<LogFile> log;
  if (writing) log.emplace(context.logPath, LogAccess::kWrite);

  // Every row judged against the plan, and again by the write against the records as they are
  // under their locks, so that what the diary wrote meanwhile is judged and kept.
  std::vector<Outcome> outcomes = plannedOutcomes;
  std::vector<YearEntryUpdate> updates(rows.size());
  for (std::size_t r = 0; r < rows.size(); ++r)
    updates[r].before = planned[r];
  if (log) {
    std::vector<YearEntryRequest> entries;
    for (const ImportRow& row : rows)
      entries.push_back({row.day, row.year});
    std::size_t stored = 0;
    try {
      updates = updateYearEntries(
          *log, entries, {began, today, context.rule.pinnedYear},
          [&](std::size_t r, const DayRecord& before) -> std::optional<DayRecord> {
            outcomes[r] = judge(before, rows[r]);
            if (outcomes[r] != Outcome::kWrite) return std::nullopt;
            return withRow(before, rows[r]);
          },
          stored);
    } catch (const LogFailure& failure) {
      dataError(logFailureText(context.logPath, failure) + " (" + std::to_string(stored) + " of " +
                std::to_string(toWrite) + " records were written before it" +
                (backup ? "; " + *backup + " holds the log as it was)" : ")"));
    }
  }

  int written = 0;
  int unchanged = 0;
  int conflicts = 0;
  for (std::size_t r = 0; r < rows.size(); ++r) {
    const ImportRow& row = rows[r];
    const YearEntryUpdate& update = updates[r];
    const DayRecord& current = update.before;
    const Outcome outcome = outcomes[r];
    const DayRecord next = withRow(current, row);
    if (writes.done != nullptr) writes.done->push_back(outcome);
    // Its date label only where a line names the row: most rows are written without a word.
    const auto where = [&] {
      return (row.line > 0 ? "line " + std::to_string(row.line) + ", " : "") +
             dayLabel(row.day, yearRuleOf(context, row.year)) + ": ";
    };
    switch (outcome) {
      case Outcome::kUnchanged:
        ++unchanged;
        break;
      case Outcome::kConflict:
        ++conflicts;
        context.err << "pklog: conflict: " << where() << "the log holds " << recordText(current)
                    << "; the file gives " << recordText(next) << "\n";
        break;
      case Outcome::kWrite:
        if (writes.listWrites) {
          context.out << (log ? "written: " : "to write: ") << where() << recordText(next)
                      << (conflictsWith(current, row) ? " (was " + recordText(current) + ")" : "")
                      << placeNote(context, update, row.year) << "\n";
        } else if (conflictsWith(current, row)) {
          context.out << (log ? "overwritten: " : "to overwrite: ") << where() << "was "
                      << recordText(current) << placeNote(context, update, row.year) << "\n";
        } else if (update.intoArchive || update.archived) {
          context.out << "written: " << where() << recordText(next)
                      << placeNote(context, update, row.year) << "\n";
        }
        ++written;
        break;
    }
  }
  context.out << written
              << (log             ? " written, "
                  : writes.dryRun ? " to write, "
                                  : " written, ")
              << unchanged << " unchanged, " << conflicts
              << (conflicts == 1 ? " conflict" : " conflicts")
              << (writes.dryRun ? " (dry run: nothing written)" : "") << "\n";
  return conflicts > 0 ? kConflictStatus : 0;
}

}  // namespace pk::pklog
