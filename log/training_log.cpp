// The log file: "training.log" opened or created, one record read or written per call through the
// record buffer, a record written only into the file the name points to, and every failure turned
// into its run-time error.
#include "log/training_log.hpp"

#include <fcntl.h>
#include <sys/types.h>

#include <array>
#include <cerrno>
#include <cstdint>
#include <cstring>

#include "log/log_errors.hpp"
#include "log/log_file_open.hpp"
#include "log/log_sites.hpp"
#include "log/record_format.hpp"
#include "log/system_calls.hpp"
#include "rules/run_time_error.hpp"

namespace pk {

namespace {

constexpr int kBadRecordNumber = 63;
constexpr int kAlreadyOpen = 55;
constexpr int kDiskFull = 61;
constexpr int kOtherFailure = 51;

// The open log: its file and the one buffer every record passes through.
int logFile = -1;
RecordBytes recordBuffer{};

// Rounds of write and check before a log that keeps being replaced is given up.
constexpr int kMaxWriteRounds = 3;

// Its result is of no use: every record was synced when it was written.
void closeFile(int fd) {
  systemCalls().close(fd);
}

// Another program (an editor, a backup or sync tool) may have put a new file in the log's place
// while it was open: the file the name points to now is opened as at the start, in its place.
void followReplacedLog() {
  if (namesOpenFile(kLogFileName, logFile)) return;
  const int replacement = openLogFile(kLogFileName, site::kLogWriteReopen);
  closeFile(logFile);
  logFile = replacement;
}

// EINVAL and EROFS: the file accepted the write but cannot be synced (/dev/null, some special
// file systems); the record is as stored as it can be.
bool syncFailed(int result) {
  return result != 0 && errno != EINVAL && errno != EROFS;
}

}  // namespace

void TrainingLog::open() {
  if (isOpen()) raiseRunTimeError(kAlreadyOpen, site::kLogOpenTwice);
  logFile = openLogFile(kLogFileName, site::kLogOpen);
  recordBuffer.fill(0);
}

void TrainingLog::writeDay(DayNumber day, const DayRecord& record) {
  // The whole buffer: a read may have left another record's bytes in it.
  encodeRecord(record, recordBuffer);
  if (day <= 0) raiseRunTimeError(kBadRecordNumber, site::kLogWriteDayNumber);

  const SystemCalls& sys = systemCalls();
  const off_t position = recordPosition(day);
  // Stored means stored in the file named training.log: checked before the write and again once
  // it is synced, since the name may have been pointed elsewhere in between. Writing the same
  // record twice is harmless.
  for (int round = 1;; ++round) {
    followReplacedLog();
    const ssize_t written = retryInterrupted(
        [&] { return sys.pwrite(logFile, recordBuffer.data(), kRecordSize, position); });
    if (written < 0) raiseLogError(errno, site::kLogWrite);
    if (written < kRecordSize) raiseRunTimeError(kDiskFull, site::kLogWriteShort);
    if (syncFailed(retryInterrupted([&] { return sys.fdatasync(logFile); }))) {
      raiseLogError(errno, site::kLogWriteSync);
    }
    if (namesOpenFile(kLogFileName, logFile)) return;
    if (round == kMaxWriteRounds) raiseRunTimeError(kOtherFailure, site::kLogWriteReplaced);
  }
}

DayRecord TrainingLog::readDay(DayNumber day) {
  if (day <= 0) raiseRunTimeError(kBadRecordNumber, site::kLogReadDayNumber);

  const SystemCalls& sys = systemCalls();
  const off_t position = recordPosition(day);
  const ssize_t got = retryInterrupted(
      [&] { return sys.pread(logFile, recordBuffer.data(), kRecordSize, position); });
  if (got < 0) raiseLogError(errno, site::kLogRead);
  // Beyond the end of the file, or a last record cut short: the missing bytes read as zeros.
  std::memset(recordBuffer.data() + got, 0, kRecordSize - static_cast<std::size_t>(got));

  return decodeRecord(recordBuffer);
}

void TrainingLog::close() {
  if (!isOpen()) return;
  closeFile(logFile);
  logFile = -1;
  recordBuffer.fill(0);
}

bool TrainingLog::isOpen() {
  return logFile >= 0;
}

}  // namespace pk
