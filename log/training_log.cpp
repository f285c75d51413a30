// The diary's log: "training.log" through the shared log file, every failure of it turned into
// the diary's run-time error with its number and the place that met it.
#include "log/training_log.hpp"

#include <optional>
#include <vector>

#include "log/log_errors.hpp"
#include "log/log_failure.hpp"
#include "log/log_file.hpp"
#include "log/log_sites.hpp"
#include "log/record_format.hpp"
#include "log/record_years.hpp"
#include "log/year_entry.hpp"
#include "rules/run_time_error.hpp"

namespace pk {

namespace {

constexpr int kBadRecordNumber = 63;
constexpr int kAlreadyOpen = 55;
constexpr int kRefused = 75;
constexpr int kDiskFull = 61;
constexpr int kOtherFailure = 51;
// Permission denied: the number of a write refused on a locked file.
constexpr int kLocked = 70;

constinit std::optional<LogFile> openLog;

// The error number a failure of the archive gives, all at the archive's one site.
[[noreturn]] void raiseForArchive(const LogFailure& failure) {
  switch (failure.step) {
    case LogStep::kForeignLink:
    case LogStep::kNotAFile:
      raiseRunTimeError(kRefused, site::kLogArchive);
    case LogStep::kShortWrite:
      raiseRunTimeError(kDiskFull, site::kLogArchive);
    case LogStep::kReplaced:
    case LogStep::kKeptFile:  // only the files pklog writes
    case LogStep::kOccupied:
      raiseRunTimeError(kOtherFailure, site::kLogArchive);
    case LogStep::kIsTheLog:
      raiseRunTimeError(kRefused, site::kLogArchiveIsLog);
    case LogStep::kLocked:
      raiseRunTimeError(kLocked, site::kLogWriteLocked);
    case LogStep::kOpen:
    case LogStep::kRead:
    case LogStep::kWrite:
    case LogStep::kSync:
      break;
  }
  raiseLogError(failure.errnoValue, site::kLogArchive);
}

[[noreturn]] void raiseFor(const LogFailure& failure) {
  if (failure.archiveYear != 0) raiseForArchive(failure);
  switch (failure.step) {
    case LogStep::kForeignLink:
      raiseRunTimeError(kRefused, site::kLogOpenForeignLink);
    case LogStep::kNotAFile:
      raiseRunTimeError(kRefused, site::kLogOpenNotAFile);
    case LogStep::kOpen:
      raiseLogError(failure.errnoValue, failure.reopening ? site::kLogWriteReopen : site::kLogOpen);
    case LogStep::kRead:
      raiseLogError(failure.errnoValue, site::kLogRead);
    case LogStep::kWrite:
      raiseLogError(failure.errnoValue, site::kLogWrite);
    case LogStep::kShortWrite:
      raiseRunTimeError(kDiskFull, site::kLogWriteShort);
    case LogStep::kSync:
      raiseLogError(failure.errnoValue, site::kLogWriteSync);
    case LogStep::kLocked:
      raiseRunTimeError(kLocked, site::kLogWriteLocked);
    case LogStep::kReplaced:
    case LogStep::kIsTheLog:  // only an archive fails so
    case LogStep::kOccupied:
    case LogStep::kKeptFile:  // only the files pklog writes
      break;
  }
  raiseRunTimeError(kOtherFailure, site::kLogWriteReplaced);
}

}  // namespace

void TrainingLog::open() {
  if (isOpen()) raiseRunTimeError(kAlreadyOpen, site::kLogOpenTwice);
  try {
    openLog.emplace(kLogFileName, LogAccess::kWrite);
  } catch (const LogFailure& failure) {
    raiseFor(failure);
  }
}

void TrainingLog::writeDay(DayNumber day, const DayRecord& record) {
  if (day <= 0) raiseRunTimeError(kBadRecordNumber, site::kLogWriteDayNumber);
  try {
    // The entry is this year's up to today and last year's after it, as pklog reads dates; the
    // record's former values, if another year's, are kept in that year's archive.
    const LogToday today = logToday();
    writeYearEntry(*openLog, day, entryYear(day, today), record, today);
  } catch (const LogFailure& failure) {
    raiseFor(failure);
  }
}

DayRecord TrainingLog::readDay(DayNumber day) {
  if (day <= 0) raiseRunTimeError(kBadRecordNumber, site::kLogReadDayNumber);
  try {
    return decodeRecord(openLog->readRecord(day));
  } catch (const LogFailure& failure) {
    raiseFor(failure);
  }
}

void TrainingLog::readDays(DayNumber first, std::span<DayRecord> records) {
  if (first <= 0) raiseRunTimeError(kBadRecordNumber, site::kLogReadDayNumber);
  try {
    const std::vector<RecordBytes> bytes = openLog->readRecords(first, records.size());
    for (std::size_t i = 0; i < records.size(); ++i)
      records[i] = decodeRecord(bytes[i]);
  } catch (const LogFailure& failure) {
    raiseFor(failure);
  }
}

void TrainingLog::close() {
  openLog.reset();
}

bool TrainingLog::isOpen() {
  return openLog.has_value();
}

}  // namespace pk
