// The archives are opened by the same rules as the log (no planted link, regular files only,
// created empty beside it), one write at a time, each synced, each under its record's lock. The
// log's record lock is taken first and the archive's within it, by every writer, so two writers
// never wait on each other in a circle.
#include "log/year_entry.hpp"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <vector>

#include "log/archive_name.hpp"
#include "log/log_failure.hpp"
#include "log/record_stamp.hpp"

namespace pk {

namespace {

// While it lives, files are created with no permission the log itself lacks: an archive holds
// the same days as the log and is as private. The process is single-threaded, so the umask can
// be narrowed for the one open.
class AsPrivateAs {
 public:
  explicit AsPrivateAs(const LogFile& log) : previous_(narrowedTo(log.status().st_mode)) {}
  ~AsPrivateAs() { ::umask(previous_); }
  AsPrivateAs(const AsPrivateAs&) = delete;
  AsPrivateAs& operator=(const AsPrivateAs&) = delete;

 private:
  // The umask as it was; the log's mode is read before anything changes.
  static mode_t narrowedTo(mode_t logMode) {
    const mode_t previous = ::umask(0);
    ::umask(previous | (~logMode & 0777));
    return previous;
  }

  mode_t previous_;
};

// Runs `action` on the archive of `year`; a failure is marked as the archive's.
template <typename Action>
auto onArchive(const LogFile& log, int year, LogAccess access, Action action) {
  try {
    std::optional<AsPrivateAs> privately;
    if (access == LogAccess::kWrite) privately.emplace(log);
    LogFile archive(archivePath(log.path(), year), access);
    privately.reset();
    // Its record locks would be the log's, which the entry already holds: a wait without end.
    if (isSameFile(archive, log)) throwLogFailure(LogStep::kIsTheLog, 0);
    return action(archive);
  } catch (LogFailure& failure) {
    failure.archiveYear = year;
    throw;
  }
}

RecordBytes stampedBytes(const DayRecord& record, int year, const LogDate& began) {
  RecordBytes bytes{};
  encodeRecord(record, bytes);
  stampRecord(bytes, year, began);
  return bytes;
}

// The values an archive of `year` holds in `bytes`: a record stamped with another year is not
// that year's.
DayRecord archivedValues(const RecordBytes& bytes, int year) {
  const std::optional<int> stamped = stampedYear(bytes);
  return !stamped || *stamped == year ? decodeRecord(bytes) : DayRecord{};
}

void keepInArchive(const LogFile& log, DayNumber day, const RecordBytes& stored, int year,
                   const LogDate& began) {
  RecordBytes bytes = stored;
  if (stampedYear(bytes) != year) stampRecord(bytes, year, began);
  onArchive(log, year, LogAccess::kWrite, [&](LogFile& archive) {
    archive.updateRecordBytes(day, [&](const RecordBytes& there) -> std::optional<RecordBytes> {
      if (there == bytes) return std::nullopt;
      return bytes;
    });
  });
}

DayRecord readArchived(const LogFile& log, DayNumber day, int year) {
  try {
    return onArchive(log, year, LogAccess::kRead, [&](LogFile& archive) {
      return archivedValues(archive.readRecord(day), year);
    });
  } catch (const LogFailure& failure) {
    // No archive of that year: it keeps nothing.
    if (failure.step == LogStep::kOpen && failure.errnoValue == ENOENT) return DayRecord{};
    throw;
  }
}

}  // namespace

LogDate stampsBeganInLog(LogFile& log, const LogToday& today) {
  const struct stat status = log.status();
  const off_t count =
      std::min<off_t>((status.st_size + kRecordSize - 1) / kRecordSize, kLastRecord);
  // Read a chunk at a time: on a log from before stamps the search runs to its end.
  constexpr off_t kChunk = 64;
  std::vector<RecordBytes> records;
  for (off_t first = 1; first <= count; first += kChunk) {
    for (const RecordBytes& bytes :
         log.readRecords(static_cast<DayNumber>(first),
                         static_cast<std::size_t>(std::min(kChunk, count - first + 1)))) {
      records.push_back(bytes);
      if (stampsBeganIn(bytes)) return stampsBeganOf(records, status.st_mtime, today);
    }
  }
  return stampsBeganOf(records, status.st_mtime, today);
}

void writeYearEntry(LogFile& log, DayNumber day, int year, const DayRecord& record,
                    const LogToday& today) {
  log.updateRecordBytes(day, [&](const RecordBytes& inLog) {
    // A copy: the search for the day stamps began reads other records through the same buffer.
    const RecordBytes stored = inLog;
    const LogDate began = stampsBeganInLog(log, today);
    const EntryPlace place = placeEntry(recordYear(stored, day, began), year, false);
    if (place.archiveLogRecord) keepInArchive(log, day, stored, *place.archiveLogRecord, began);
    return std::optional<RecordBytes>(stampedBytes(record, year, began));
  });
}

DayRecord yearEntryOf(const RecordBytes& logRecord, const RecordBytes* archiveRecord, DayNumber day,
                      int year, const LogDate& stampsBegan, std::optional<int> unstampedYear) {
  if (recordYear(logRecord, day, stampsBegan, unstampedYear) == year) {
    return decodeRecord(logRecord);
  }
  return archiveRecord ? archivedValues(*archiveRecord, year) : DayRecord{};
}

YearEntryUpdate updateYearEntry(LogFile& log, DayNumber day, int year, const LogDate& began,
                                std::optional<int> unstampedYear, const RecordChange& change) {
  YearEntryUpdate update;
  const auto changed = [&](const DayRecord& before) -> std::optional<RecordBytes> {
    update.before = before;
    const std::optional<DayRecord> after = change(before);
    update.changed = after.has_value();
    if (!after) return std::nullopt;
    return stampedBytes(*after, year, began);
  };
  log.updateRecordBytes(day, [&](const RecordBytes& stored) -> std::optional<RecordBytes> {
    update = YearEntryUpdate{};
    const std::optional<int> logYear = recordYear(stored, day, began, unstampedYear);
    const EntryPlace place = placeEntry(logYear, year, true);
    if (place.intoArchive) {
      update.intoArchive = true;
      onArchive(log, year, LogAccess::kWrite, [&](LogFile& archive) {
        archive.updateRecordBytes(
            day, [&](const RecordBytes& there) { return changed(archivedValues(there, year)); });
      });
      return std::nullopt;
    }
    const std::optional<RecordBytes> next =
        changed(logYear == year ? decodeRecord(stored) : readArchived(log, day, year));
    if (next && place.archiveLogRecord) {
      keepInArchive(log, day, stored, *place.archiveLogRecord, began);
      update.archived = place.archiveLogRecord;
    }
    return next;
  });
  return update;
}

}  // namespace pk
