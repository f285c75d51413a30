// The log file: opening or creating "training.log", one record read or written per call through
// the record buffer, and every failure turned into its run-time error.
#include "log/training_log.hpp"

#include <fcntl.h>
#include <sys/types.h>

#include <array>
#include <cerrno>
#include <cstdint>
#include <cstring>

#include "log/log_errors.hpp"
#include "log/log_sites.hpp"
#include "log/record_format.hpp"
#include "log/system_calls.hpp"
#include "rules/run_time_error.hpp"

namespace pk {

namespace {

constexpr int kBadRecordNumber = 63;
constexpr int kAlreadyOpen = 55;
constexpr int kDiskFull = 61;

// The open log: its file and the one buffer every record passes through.
int logFile = -1;
RecordBytes recordBuffer{};

[[noreturn]] void raiseSystemError(int errnoValue, int location) {
  raiseRunTimeError(logErrorNumber(errnoValue), location);
}

// Repeats a call that a signal interrupted before it did anything.
template <typename Call>
auto retryInterrupted(Call call) {
  for (;;) {
    const auto result = call();
    if (result != -1 || errno != EINTR) return result;
  }
}

// close is not repeated after EINTR: on Linux the descriptor is gone by then, and a repeat could
// close one that another open has just reused. Its result is of no use either: every record was
// synced when it was written.
void closeFile(int fd) {
  systemCalls().close(fd);
}

// A newly created file survives a crash only once its directory entry is on the device too.
void syncCurrentDirectory(int openedLog) {
  const SystemCalls& sys = systemCalls();
  const int directory =
      retryInterrupted([&] { return sys.open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0); });
  if (directory < 0) {
    const int failure = errno;
    closeFile(openedLog);
    raiseSystemError(failure, site::kLogOpenDirectory);
  }
  const int result = retryInterrupted([&] { return sys.fsync(directory); });
  const int failure = errno;
  closeFile(directory);
  // EINVAL: this file system cannot sync a directory, and there is nothing more to do.
  if (result != 0 && failure != EINVAL) {
    closeFile(openedLog);
    raiseSystemError(failure, site::kLogOpenDirectorySync);
  }
}

}  // namespace

void TrainingLog::open() {
  if (isOpen()) raiseRunTimeError(kAlreadyOpen, site::kLogOpenTwice);
  const SystemCalls& sys = systemCalls();
  // Opened first without O_CREAT, so that we know whether this call created the file.
  int fd = retryInterrupted([&] { return sys.open(kLogFileName, O_RDWR | O_CLOEXEC, 0); });
  bool created = false;
  if (fd < 0 && errno == ENOENT) {
    // Mode 0666 leaves the permissions to the user's umask.
    fd = retryInterrupted(
        [&] { return sys.open(kLogFileName, O_RDWR | O_CREAT | O_CLOEXEC, 0666); });
    created = true;
  }
  if (fd < 0) raiseSystemError(errno, site::kLogOpen);
  if (created) syncCurrentDirectory(fd);
  logFile = fd;
  recordBuffer.fill(0);
}

void TrainingLog::writeDay(DayNumber day, const DayRecord& record) {
  // The whole buffer: a read may have left another record's bytes in it.
  encodeRecord(record, recordBuffer);
  if (day <= 0) raiseRunTimeError(kBadRecordNumber, site::kLogWriteDayNumber);

  const SystemCalls& sys = systemCalls();
  const off_t position = recordPosition(day);
  const ssize_t written = retryInterrupted(
      [&] { return sys.pwrite(logFile, recordBuffer.data(), kRecordSize, position); });
  if (written < 0) raiseSystemError(errno, site::kLogWrite);
  if (written < kRecordSize) raiseRunTimeError(kDiskFull, site::kLogWriteShort);
  if (retryInterrupted([&] { return sys.fdatasync(logFile); }) != 0) {
    raiseSystemError(errno, site::kLogWriteSync);
  }
}

DayRecord TrainingLog::readDay(DayNumber day) {
  if (day <= 0) raiseRunTimeError(kBadRecordNumber, site::kLogReadDayNumber);

  const SystemCalls& sys = systemCalls();
  const off_t position = recordPosition(day);
  const ssize_t got = retryInterrupted(
      [&] { return sys.pread(logFile, recordBuffer.data(), kRecordSize, position); });
  if (got < 0) raiseSystemError(errno, site::kLogRead);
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
