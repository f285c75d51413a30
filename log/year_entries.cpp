// A batch is worked out on copies of the records in memory, then written file by file. Each
// record written remembers the files whose records it keeps a copy for (the log's record that an
// archive's copy replaces, an archive's third-year record moved to its own archive): it is written
// and synced in an earlier pass than they are. Normally that is two passes, the archives' then
// the log's, one sync each. The log's range is locked first and the archives' within it, as the
// diary does for one record.
#include "log/year_entries.hpp"

#include <algorithm>
#include <map>
#include <set>

#include "log/archive_file.hpp"
#include "log/log_failure.hpp"
#include "log/record_stamp.hpp"

namespace pk {

namespace {

constexpr int kLogKey = 0;  // the log among the files; an archive is its year
constexpr int kMaxRounds = 3;

// One file's records of the batch's range: as read under its lock, and as the batch leaves them.
struct BatchFile {
  std::optional<LogFile> own;  // an archive's; none for the log, or an archive not there
  LogFile* file = nullptr;
  bool writable = false;
  std::optional<RecordsLock> lock;
  std::vector<RecordBytes> read;
  std::vector<RecordBytes> records;
  // The records changed, each with the files whose record of the same day it keeps a copy for.
  std::map<std::size_t, std::set<int>> changed;
};

class Batch {
 public:
  Batch(LogFile& log, DayNumber first, std::size_t count, const YearEntryRules& rules)
      : log_(log), first_(first), count_(count), rules_(rules) {
    BatchFile& file = files_[kLogKey];
    file.file = &log;
    file.writable = true;
    file.lock.emplace(log.descriptor(), first, count);
    file.read = log.readRecords(first, count);
  }

  // Every entry judged and placed in turn. Until it returns true, an archive first found to be
  // written was opened for it, and the entries must be judged again on what it holds.
  bool place(const std::vector<YearEntryRequest>& entries, const EntryChange& change,
             std::vector<YearEntryUpdate>& updates) {
    reopened_ = false;
    for (auto& [key, file] : files_) {
      file.records = file.read;
      file.changed.clear();
    }
    updates.assign(entries.size(), {});
    for (std::size_t i = 0; i < entries.size(); ++i)
      placeOne(
          entries[i], [&](const DayRecord& before) { return change(i, before); }, updates[i]);
    return !reopened_;
  }

  // The files written, a pass at a time; false when a file's name was pointed at another file
  // meanwhile. `done` gathers the records wholly written, by file and day.
  bool write(std::set<std::pair<int, DayNumber>>& done) {
    const std::map<std::pair<int, std::size_t>, int> passes = passesOf();
    int last = 0;
    for (const auto& [node, pass] : passes)
      last = std::max(last, pass);
    for (int pass = last; pass >= 0; --pass) {
      // The archives before the log in the same pass: an archive's year, not 0, sorts after it.
      for (auto it = files_.rbegin(); it != files_.rend(); ++it) {
        const int key = it->first;
        BatchFile& file = it->second;
        std::vector<std::pair<DayNumber, RecordBytes>> records;
        for (const auto& [index, keeps] : file.changed) {
          if (passes.at({key, index}) == pass)
            records.emplace_back(dayAt(index), file.records[index]);
        }
        if (records.empty()) continue;
        std::size_t written = 0;
        try {
          file.file->writeRecords(records, written);
        } catch (LogFailure& failure) {
          for (std::size_t i = 0; i < written; ++i)
            done.emplace(key, records[i].first);
          if (key != kLogKey) failure.archiveYear = key;
          throw;
        }
        for (const auto& [day, bytes] : records)
          done.emplace(key, day);
        if (!file.file->namesItsFile()) return false;
      }
    }
    return true;
  }

  // The year of the first archive whose name no longer names it, or 0 for the log.
  int replacedFile() const {
    for (const auto& [key, file] : files_)
      if (key != kLogKey && file.file != nullptr && !file.file->namesItsFile()) return key;
    return kLogKey;
  }

 private:
  DayNumber dayAt(std::size_t index) const { return static_cast<DayNumber>(first_ + index); }

  template <typename Change>
  void placeOne(const YearEntryRequest& entry, const Change& change, YearEntryUpdate& update) {
    const auto index = static_cast<std::size_t>(entry.day - first_);
    const RecordBytes inLog = files_[kLogKey].records[index];
    const std::optional<int> logYear =
        recordYear(inLog, entry.day, rules_.began, rules_.unstampedYear);
    EntryPlace place = placeEntry(logYear, entry.year, true);
    // An empty record of the log is the diary's for the last 365 days: an older day of it would
    // show in the charts as this year's.
    if (!logYear && entry.day <= kDaysInYear && entry.year < entryYear(entry.day, rules_.today)) {
      place = EntryPlace{std::nullopt, true};
      update.beforeLastYear = true;
    }
    if (place.intoArchive) {
      BatchFile& archive = archiveOf(entry.year, true);
      update.before = archivedValues(archive.records[index], entry.year);
      const std::optional<DayRecord> after = change(update.before);
      if (!after) return;
      update.changed = true;
      update.intoArchive = true;
      moveStray(entry.year, index);
      set(entry.year, index,
          stampedBytes(*after, entry.year, rules_.began, archive.records[index]));
      return;
    }
    update.before = logYear == entry.year
                        ? decodeRecord(inLog)
                        : archivedValues(archiveOf(entry.year, false).records[index], entry.year);
    const std::optional<DayRecord> after = change(update.before);
    if (!after) return;
    update.changed = true;
    if (place.archiveLogRecord) {
      keep(*place.archiveLogRecord, index, inLog, kLogKey);
      update.archived = place.archiveLogRecord;
    }
    set(kLogKey, index, stampedBytes(*after, entry.year, rules_.began, inLog));
  }

  // The archive of `year`; opened for writing, locked and read again when it is first to be
  // written (the entries are then judged again on what it holds).
  BatchFile& archiveOf(int year, bool forWriting) {
    BatchFile& archive = files_[year];
    const bool opened = archive.file != nullptr || !archive.read.empty();
    if (opened && (archive.writable || !forWriting)) return archive;
    archive.lock.reset();
    archive.file = nullptr;
    archive.writable = forWriting;
    const LogAccess access = forWriting ? LogAccess::kWrite : LogAccess::kRead;
    if (openArchive(log_, year, access, archive.own)) {
      archive.file = &*archive.own;
      try {
        if (forWriting) archive.lock.emplace(archive.file->descriptor(), first_, count_);
        archive.read = archive.file->readRecords(first_, count_);
      } catch (LogFailure& failure) {
        failure.archiveYear = year;
        throw;
      }
    } else {
      archive.read.assign(count_, RecordBytes{});
    }
    if (opened) reopened_ = true;
    archive.records = archive.read;
    return archive;
  }

  // A copy of `bytes`, the record of file `from` at `index`, kept in the archive of `year`
  // before that record is written over.
  void keep(int year, std::size_t index, const RecordBytes& bytes, int from) {
    RecordBytes copy = bytes;
    if (stampedYear(copy) != year) stampRecord(copy, year, rules_.began);
    BatchFile& archive = archiveOf(year, true);
    if (archive.records[index] == copy) {
      // Already there: kept once its own write, if it is in this batch, is synced.
      if (const auto found = archive.changed.find(index); found != archive.changed.end()) {
        found->second.insert(from);
      }
      return;
    }
    moveStray(year, index);
    set(year, index, copy);
    archive.changed[index].insert(from);
  }

  // A third year's record in the archive of `year`, about to be written over, moved to its own
  // archive: there it must find its place free or holding the same values.
  void moveStray(int year, std::size_t index) {
    const RecordBytes there = files_[year].records[index];
    const std::optional<int> stray = strayYear(there, year);
    if (!stray) return;
    BatchFile& own = archiveOf(*stray, true);
    if (!takesStray(own.records[index], *stray, there)) {
      LogFailure failure{LogStep::kOccupied, 0, false, dayAt(index), *stray};
      throw failure;
    }
    keep(*stray, index, there, year);
  }

  void set(int key, std::size_t index, const RecordBytes& bytes) {
    BatchFile& file = files_[key];
    file.records[index] = bytes;
    file.changed.try_emplace(index);
  }

  // The pass of each record written: one more than the latest of those it keeps a copy for,
  // counted from the log's, 0. A record that keeps none and is kept by none waits for the
  // latest pass its file takes anyway, so that each file is synced as few times as it can be.
  std::map<std::pair<int, std::size_t>, int> passesOf() const {
    std::map<std::pair<int, std::size_t>, int> passes;
    std::set<std::pair<int, std::size_t>> kept;
    for (const auto& [key, file] : files_) {
      for (const auto& [index, keeps] : file.changed)
        for (const int other : keeps)
          kept.emplace(other, index);
    }
    // Copies run from the log to archives and from archive to archive of other years, never
    // back, so the depth of a chain is at most the number of files.
    const std::function<int(int, std::size_t, std::size_t)> passOf = [&](int key, std::size_t index,
                                                                         std::size_t depth) {
      int pass = 0;
      if (depth > files_.size()) return pass;
      for (const int other : files_.at(key).changed.at(index))
        pass = std::max(pass, passOf(other, index, depth + 1) + 1);
      return pass;
    };
    for (const auto& [key, file] : files_) {
      int latest = 0;
      for (const auto& [index, keeps] : file.changed) {
        const int pass = passOf(key, index, 0);
        passes[{key, index}] = pass;
        latest = std::max(latest, pass);
      }
      for (const auto& [index, keeps] : file.changed)
        if (keeps.empty() && !kept.contains({key, index})) passes[{key, index}] = latest;
    }
    return passes;
  }

  LogFile& log_;
  DayNumber first_;
  std::size_t count_;
  const YearEntryRules& rules_;
  std::map<int, BatchFile> files_;
  bool reopened_ = false;
};

}  // namespace

std::vector<YearEntryUpdate> updateYearEntries(LogFile& log,
                                               const std::vector<YearEntryRequest>& entries,
                                               const YearEntryRules& rules,
                                               const EntryChange& change, std::size_t& stored) {
  std::vector<YearEntryUpdate> updates;
  stored = 0;
  if (entries.empty()) return updates;
  const auto [lowest, highest] = std::minmax_element(
      entries.begin(), entries.end(),
      [](const YearEntryRequest& a, const YearEntryRequest& b) { return a.day < b.day; });
  const DayNumber first = lowest->day;
  const auto count = static_cast<std::size_t>(highest->day - first + 1);
  std::set<std::pair<int, DayNumber>> done;
  const auto countStored = [&] {
    stored = 0;
    for (std::size_t i = 0; i < entries.size(); ++i) {
      const int key = updates[i].intoArchive ? entries[i].year : kLogKey;
      if (updates[i].changed && done.contains({key, entries[i].day})) ++stored;
    }
  };
  // Stored means stored in the files the names point to, as for one record: checked once each
  // file is synced, and the whole batch made again when a name was pointed elsewhere.
  for (int round = 1;; ++round) {
    log.followReplacedName();
    Batch batch(log, first, count, rules);
    while (!batch.place(entries, change, updates)) {
    }
    try {
      if (batch.write(done)) {
        countStored();
        return updates;
      }
    } catch (const LogFailure&) {
      countStored();
      throw;
    }
    if (round == kMaxRounds) {
      countStored();
      LogFailure failure{LogStep::kReplaced, 0, false, first, batch.replacedFile()};
      throw failure;
    }
    done.clear();
  }
}

}  // namespace pk
