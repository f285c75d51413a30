// Our log is locked whole while the merge reads, plans and writes it, so neither the diary nor
// another pklog writes a record meanwhile (every writer takes the log's lock before an
// archive's). The archives are written before the log, each synced once: a record that leaves
// the log is in its archive before the log's place is written over, and a failure part way
// leaves every record old or merged, the backup holding them all as they were.
#include "pklog/commands/log_merge.hpp"

#include <fcntl.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <map>
#include <ostream>
#include <set>
#include <sstream>
#include <vector>

#include "log/archive_file.hpp"
#include "log/archive_name.hpp"
#include "log/conflict_copies.hpp"
#include "log/log_failure.hpp"
#include "log/log_file.hpp"
#include "log/log_merge.hpp"
#include "log/new_file.hpp"
#include "log/record_stamp.hpp"
#include "log/system_calls.hpp"
#include "pklog/activities/activity_store.hpp"
#include "pklog/basics/log_failure_text.hpp"
#include "pklog/basics/pklog_error.hpp"
#include "pklog/commands/activity_merge.hpp"
#include "pklog/days/log_archives.hpp"
#include "pklog/days/log_backup.hpp"
#include "pklog/days/log_days.hpp"

namespace pk::pklog {

namespace {

// An open copy: its log and archives, read whole.
struct OpenCopy {
  std::string path;
  std::optional<LogFile> log;
  std::optional<RecordsLock> lock;  // ours, written: the whole log's range
  std::map<int, std::optional<LogFile>> archives;
  LogCopy copy;
};

void readInto(OpenCopy& open, LogFile& log, int key, const LogToday& today) {
  const LogSnapshot snapshot = readLog(log);
  open.copy.files[key] = snapshot.records;
  if (key == kMergeLogKey) {
    open.copy.stampsBegan = stampsBeganOf(snapshot.records, snapshot.modified, today);
  }
}

// The copy at `path` and, unless `alone`, its archives; `key` is what the file itself is.
void openCopy(OpenCopy& open, const std::string& path, LogAccess access, int key, bool alone,
              const CommandContext& context) {
  const LogToday today{context.rule.thisYear, context.rule.today};
  open.path = path;
  try {
    open.log.emplace(path, access);
  } catch (const LogFailure& failure) {
    dataError(logFailureText(path, failure));
  }
  // Nothing else writes our log, or (taking its lock first) an archive, until the merge is done.
  if (access == LogAccess::kWrite) open.lock.emplace(open.log->descriptor(), 1, kLastRecord);
  open.copy.unstampedYear = context.rule.pinnedYear;
  readInto(open, *open.log, key, today);
  if (alone) return;
  for (const int year : archiveYears(path)) {
    std::optional<LogFile>& archive = open.archives[year];
    try {
      if (openArchive(*open.log, year, access, archive)) readInto(open, *archive, year, today);
    } catch (const LogFailure& failure) {
      dataError(logFailureText(archivePath(path, year), failure));
    }
  }
}

std::string timeText(const RecordBytes& bytes) {
  const std::optional<std::int64_t> time = writeTimeOf(bytes);
  if (!time) return "no write time";
  const auto seconds = static_cast<std::time_t>(*time);
  std::tm utc{};
  gmtime_r(&seconds, &utc);
  char text[40];
  std::strftime(text, sizeof text, "written %Y-%m-%d %H:%M:%S UTC", &utc);
  return text;
}

std::string labelOf(const CommandContext& context, DayNumber day, std::optional<int> year) {
  return dayLabel(day, YearRule{context.rule.thisYear, context.rule.today, year});
}

std::string fileName(const std::string& logPath, int key) {
  return key == kMergeLogKey ? logPath : archivePath(logPath, key);
}

// An archive's year told from a name in a repository: NAME-YYYY.EXT.
int keyOfName(const std::string& name) {
  const std::size_t slash = name.find_last_of('/');
  const std::string base = slash == std::string::npos ? name : name.substr(slash + 1);
  const std::size_t dot = base.find_last_of('.');
  const std::string stem = base.substr(0, dot);
  if (stem.size() > 5 && stem[stem.size() - 5] == '-') {
    const std::string digits = stem.substr(stem.size() - 4);
    if (digits.find_first_not_of("0123456789") == std::string::npos) return std::stoi(digits);
  }
  return kMergeLogKey;
}

// What the plan does, a line for each record it takes or chooses: choices on standard error
// with both values and times (gathered, and written at once: standard error is not buffered),
// the rest on standard output.
void report(const CommandContext& context, const MergeOptions& options, const LogCopy& ours,
            const MergePlan& plan) {
  std::ostringstream choices;
  for (const MergeChoice& choice : plan.choices) {
    const RecordMerge& m = choice.merge;
    const std::optional<int> year = yearInCopy(ours, choice.key, choice.day, m.result);
    const std::string where =
        choice.key == kMergeLogKey ? "" : " in " + fileName(context.logPath, choice.key);
    const std::string label = labelOf(context, choice.day, year) + where;
    if (m.moved && m.moved->year) {
      context.out << "moved: " << labelOf(context, choice.day, m.moved->year) << " from "
                  << fileName(context.logPath, choice.key) << " to "
                  << fileName(context.logPath, *m.moved->year) << "\n";
    }
    if (m.conflicted) {
      choices << "pklog: merge: " << label
              << (options.base ? ": changed on both sides; kept " : ": the copies differ; kept ")
              << recordText(decodeRecord(m.result)) << " (" << timeText(m.result) << "), not "
              << recordText(decodeRecord(m.loser)) << " (" << timeText(m.loser) << ")"
              << (m.kind == MergeKind::kNoWriteTime
                      ? std::string(": one has no write time; the other stays in ") +
                            (m.fromTheirs ? "the backup" : options.other)
                      : std::string())
              << "\n";
    } else if (m.kind != MergeKind::kSame) {
      context.out << "taken: " << label << ": " << recordText(decodeRecord(m.result))
                  << (m.fromTheirs ? " from " + options.other : std::string(" merged")) << "\n";
    }
  }
  context.err << choices.str();
}

// The records from the first changed to the last as the merge leaves them: unchanged ones
// between are written again as they are (the file is locked), so that the span is one transfer.
std::vector<std::pair<DayNumber, RecordBytes>> spanOf(
    const LogCopy& copy, int key, const std::vector<std::pair<DayNumber, RecordBytes>>& changed) {
  std::vector<std::pair<DayNumber, RecordBytes>> span;
  const auto found = copy.files.find(key);
  const std::vector<RecordBytes> none;
  const std::vector<RecordBytes>& before = found != copy.files.end() ? found->second : none;
  std::size_t next = 0;
  for (DayNumber day = changed.front().first; day <= changed.back().first; ++day) {
    if (changed[next].first == day) {
      span.emplace_back(day, changed[next++].second);
    } else {
      const auto index = static_cast<std::size_t>(day - 1);
      span.emplace_back(day, index < before.size() ? before[index] : RecordBytes{});
    }
  }
  return span;
}

// The plan written: archives first, then the log, each in one batch synced once.
void write(OpenCopy& ours, const MergePlan& plan) {
  for (auto it = plan.writes.rbegin(); it != plan.writes.rend(); ++it) {
    const int key = it->first;
    const std::vector<std::pair<DayNumber, RecordBytes>> records =
        spanOf(ours.copy, key, it->second);
    LogFile* file = &*ours.log;
    std::optional<LogFile>& archive = ours.archives[key];
    if (key != kMergeLogKey) {
      try {
        if (!archive) openArchive(*ours.log, key, LogAccess::kWrite, archive);
      } catch (const LogFailure& failure) {
        dataError(logFailureText(archivePath(ours.path, key), failure));
      }
      file = &*archive;
    }
    const RecordsLock lock(
        file->descriptor(), records.front().first,
        static_cast<std::size_t>(records.back().first - records.front().first + 1));
    std::size_t written = 0;
    try {
      file->writeRecords(records, written);
    } catch (const LogFailure& failure) {
      dataError(logFailureText(file->path(), failure));
    }
  }
}

}  // namespace

int runMerge(const CommandContext& context, const MergeOptions& options) {
  const int key = options.git ? keyOfName(options.pathName) : kMergeLogKey;
  OpenCopy ours, theirs, base;
  openCopy(ours, context.logPath, options.dryRun ? LogAccess::kRead : LogAccess::kWrite, key,
           options.git, context);
  openCopy(theirs, options.other, LogAccess::kRead, options.otherKey.value_or(key),
           options.git || options.otherKey, context);
  if (isSameFile(*ours.log, *theirs.log)) {
    dataError(options.other + " is the log itself: nothing to merge");
  }
  if (options.base) openCopy(base, *options.base, LogAccess::kRead, key, options.git, context);
  const MergePlan plan = planMerge(ours.copy, theirs.copy, options.base ? &base.copy : nullptr);
  // As git's driver, only the choices are told (on standard error): git says what it merged.
  std::ostream nowhere(nullptr);
  const CommandContext told{context.logPath, context.rule, options.git ? nowhere : context.out,
                            context.err};
  report(told, options, ours.copy, plan);

  if (options.git) {
    // A driver writes its one file: a record that must leave it for an archive cannot be.
    for (const auto& [file, records] : plan.writes) {
      if (file != key) {
        context.err << "pklog: merge: " << options.pathName << ": a record must move to "
                    << archivePath(options.pathName, file)
                    << ", which a merge driver cannot write; left as a conflict: in the work tree, "
                       "git show MERGE_HEAD:"
                    << options.pathName << " >theirs.log, then pklog merge theirs.log\n";
        return kDataStatus;
      }
    }
  }
  for (const MergeChoice& lost : plan.unplaced) {
    context.err << "pklog: merge: " << labelOf(context, lost.day, lost.key) << ": its place in "
                << fileName(context.logPath, lost.key) << " holds a third year's record; left in "
                << options.other << "\n";
  }
  std::size_t records = 0;
  for (const auto& [file, written] : plan.writes)
    records += written.size();
  if (!options.git && !options.otherKey) {
    // The other copy's record of activities, beside its log, by the activities' key.
    const std::size_t activities = mergeActivityRecord(
        activityStorePath(context.logPath), activityStorePath(options.other), options.dryRun);
    if (activities > 0) {
      context.out << activities << (activities == 1 ? " activity" : " activities")
                  << (options.dryRun ? " would be added" : " added") << " to "
                  << activityStorePath(context.logPath) << "\n";
    }
  }
  if (options.dryRun || records == 0) {
    told.out << records << (records == 1 ? " record" : " records")
             << (options.dryRun ? " would change" : " changed") << "\n";
    return 0;
  }
  if (!options.git) {
    // The records a choice left out are kept: ours in the backup, theirs in their own copy.
    for (const std::string& copy : takeBackups(*ours.log, context.logPath, std::nullopt))
      context.out << "backup: " << copy << "\n";
  }
  write(ours, plan);
  if (!options.git)
    context.out << records << (records == 1 ? " record" : " records") << " changed\n";
  return 0;
}

// The record of activities' copy merged by the activities' key, then kept under a name that is
// no conflict copy's: NAME.merged-YYYYMMDD-HHMMSS-DEVICE.EXT.
int mergeActivityCopy(const CommandContext& context, const ConflictCopy& copy, bool dryRun) {
  context.out << "conflict copy: " << copy.path << "\n";
  const std::size_t added = mergeActivityRecord(copy.original, copy.path, dryRun);
  context.out << added << (added == 1 ? " activity" : " activities")
              << (dryRun ? " would be added" : " added") << " to " << copy.original << "\n";
  if (dryRun) return 0;
  const std::string mark = ".sync-conflict-" + copy.name.when + "-" + copy.name.device;
  std::string kept = copy.path;
  kept.replace(kept.find(mark), mark.size(), ".merged-" + copy.name.when + "-" + copy.name.device);
  if (systemCalls().renameat(AT_FDCWD, copy.path.c_str(), AT_FDCWD, kept.c_str()) != 0) {
    dataError(copy.path + ": merged, but could not be renamed: " + std::strerror(errno));
  }
  context.out << "kept: " << kept << "\n";
  return 0;
}

int runConflictMerges(const CommandContext& context, bool dryRun) {
  std::vector<ConflictCopy> copies;
  try {
    copies = conflictCopiesOf(context.logPath, {activityStorePath(context.logPath)});
  } catch (const LogFailure& failure) {
    dataError(logFailureText(directoryOf(context.logPath), failure));
  }
  int status = 0;
  for (const ConflictCopy& copy : copies) {
    if (copy.of == ConflictOf::kCompanion) {
      status = std::max(status, mergeActivityCopy(context, copy, dryRun));
      continue;
    }
    MergeOptions options;
    options.other = copy.path;
    options.dryRun = dryRun;
    options.otherKey = copy.of == ConflictOf::kArchive ? copy.year : kMergeLogKey;
    context.out << "conflict copy: " << copy.path << "\n";
    const int merged = runMerge(context, options);
    if (merged != 0) {
      status = merged;
      continue;
    }
    if (dryRun) continue;
    // Kept beside the backup before it goes: it was the other machine's file. Named as a backup
    // of the file it is a copy of: a synced folder takes any name holding its conflict mark for
    // one of its copies, and deletes the oldest of them beyond its number kept (Syncthing's
    // maxConflicts, 10).
    const LogFile held(copy.path, LogAccess::kRead);
    context.out << "backup: " << takeBackup(held, std::nullopt, copy.original) << "\n";
    if (systemCalls().unlinkat(AT_FDCWD, copy.path.c_str(), 0) != 0) {
      dataError(copy.path + ": merged, but could not be removed: " + std::strerror(errno));
    }
    context.out << "removed: " << copy.path << "\n";
  }
  if (copies.empty()) context.out << "no conflict copies\n";
  return status;
}

}  // namespace pk::pklog
