// The diary's entry: the archives are opened by the same rules as the log (no planted link,
// regular files only, created empty beside it), one write at a time, each synced, each under its
// record's lock. The log's record lock is taken first and the archives' within it, by every
// writer, so two writers never wait on each other in a circle.
#include "log/year_entry.hpp"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <vector>

#include "log/archive_file.hpp"
#include "log/log_failure.hpp"
#include "log/record_stamp.hpp"

namespace pk {

namespace {

// Runs `action` on the archive of `year`, opened for writing; a failure is marked as the
// archive's.
template <typename Action>
void onArchive(const LogFile& log, int year, Action action) {
  std::optional<LogFile> archive;
  openArchive(log, year, LogAccess::kWrite, archive);
  try {
    action(*archive);
  } catch (LogFailure& failure) {
    failure.archiveYear = year;
    throw;
  }
}

// `bytes`, of `year`, into that year's archive at `day`. A record of a third year found there
// moves to its own archive first, where it must find its place free or holding the same values:
// no year's values are written over.
void keepInArchive(const LogFile& log, DayNumber day, const RecordBytes& stored, int year,
                   const LogDate& began) {
  RecordBytes bytes = stored;
  if (stampedYear(bytes) != year) stampRecord(bytes, year, began);
  onArchive(log, year, [&](LogFile& archive) {
    archive.updateRecordBytes(day, [&](const RecordBytes& there) -> std::optional<RecordBytes> {
      if (there == bytes) return std::nullopt;
      if (const std::optional<int> stray = strayYear(there, year)) {
        const RecordBytes moved = there;
        onArchive(log, *stray, [&](LogFile& own) {
          own.updateRecordBytes(day, [&](const RecordBytes& free) -> std::optional<RecordBytes> {
            if (!takesStray(free, *stray, moved)) throwLogFailure(LogStep::kOccupied, 0, day);
            if (free == moved) return std::nullopt;
            return moved;
          });
        });
      }
      return bytes;
    });
  });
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
    return std::optional<RecordBytes>(stampedBytes(record, year, began, stored));
  });
}

DayRecord yearEntryOf(const RecordBytes& logRecord, const RecordBytes* archiveRecord, DayNumber day,
                      int year, const LogDate& stampsBegan, std::optional<int> unstampedYear) {
  if (recordYear(logRecord, day, stampsBegan, unstampedYear) == year) {
    return decodeRecord(logRecord);
  }
  return archiveRecord ? archivedValues(*archiveRecord, year) : DayRecord{};
}

}  // namespace pk
