// The write path is one function, store: lock the record, read it for the change to judge,
// write, sync, unlock; checked against the name before and after, since another program (an
// editor, a backup or sync tool) may put a new file in the log's place while it is open.
#include "log/log_file.hpp"

#include <fcntl.h>
#include <sys/types.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <utility>

#include "log/lock_wait.hpp"
#include "log/log_failure.hpp"
#include "log/system_calls.hpp"

namespace pk {

namespace {

// Rounds of write and check before a log that keeps being replaced is given up.
constexpr int kMaxWriteRounds = 3;

// Its result is of no use: every record was synced when it was written.
void closeFile(int fd) {
  systemCalls().close(fd);
}

// EINVAL and EROFS: the file accepted the write but cannot be synced (/dev/null, some special
// file systems); the record is as stored as it can be.
bool syncFailed(int result) {
  return result != 0 && errno != EINVAL && errno != EROFS;
}

}  // namespace

// Both programs take a record's lock for every write, so that a read-modify-write and another
// program's write of the same day come one after the other. Open-file-description locks: they
// belong to this open of the file, and go with its close, also when the program is killed.
RecordsLock::RecordsLock(int fd, DayNumber first, std::size_t count)
    : fd_(fd), position_(recordPosition(first)), length_(static_cast<off_t>(count) * kRecordSize) {
  if (acquire(first)) return;
  // A file system or a device that keeps no locks: the write goes ahead unguarded, as it would
  // on a file that no other program writes.
  if (errno == ENOLCK || errno == EINVAL || errno == EOPNOTSUPP) {
    fd_ = -1;
    return;
  }
  throwLogFailure(LogStep::kWrite, errno, first);
}

RecordsLock::~RecordsLock() {
  if (fd_ >= 0) apply(F_UNLCK, F_OFD_SETLK);
}

// The lock, once the other program's is let go or, when the program's wait ends first, a
// LogStep::kLocked failure. A lock held for one write is had at the first try; a longer one is
// waited for asleep in the kernel (lock_wait.hpp), woken by nothing but the lock or what ends the
// wait.
bool RecordsLock::acquire(DayNumber day) {
  if (apply(F_WRLCK, F_OFD_SETLK)) return true;
  if (errno != EAGAIN && errno != EACCES) return false;
  struct flock range = this->range(F_WRLCK);
  switch (waitForLock(fd_, range)) {
    case LockWaitEnd::kTaken:
      return true;
    case LockWaitEnd::kFailed:
      return false;
    case LockWaitEnd::kGivenUp:
      break;
  }
  throwLogFailure(LogStep::kLocked, 0, day);
}

struct flock RecordsLock::range(short type) const {
  struct flock range {};
  range.l_type = type;
  range.l_whence = SEEK_SET;
  range.l_start = position_;
  range.l_len = length_;
  return range;
}

bool RecordsLock::apply(short type, int command) {
  struct flock range = this->range(type);
  const SystemCalls& sys = systemCalls();
  return retryInterrupted([&] { return sys.lock(fd_, command, &range); }) == 0;
}

LogFile::LogFile(std::string path, LogAccess access)
    : path_(std::move(path)), fd_(openLogFile(path_.c_str(), access)) {}

LogFile::~LogFile() {
  if (fd_ >= 0) closeFile(fd_);
}

struct stat LogFile::status() const {
  struct stat status {};
  const SystemCalls& sys = systemCalls();
  if (retryInterrupted([&] { return sys.fstatat(fd_, "", &status, AT_EMPTY_PATH); }) != 0) {
    throwLogFailure(LogStep::kRead, errno);
  }
  return status;
}

const RecordBytes& LogFile::readRecord(DayNumber day) {
  const SystemCalls& sys = systemCalls();
  const off_t position = recordPosition(day);
  std::size_t got = 0;
  while (got < buffer_.size()) {
    const ssize_t n = retryInterrupted([&] {
      return sys.pread(fd_, buffer_.data() + got, buffer_.size() - got,
                       position + static_cast<off_t>(got));
    });
    if (n < 0) throwLogFailure(LogStep::kRead, errno, day);
    if (n == 0) break;  // the end of the file
    got += static_cast<std::size_t>(n);
  }
  std::memset(buffer_.data() + got, 0, buffer_.size() - got);
  return buffer_;
}

std::vector<RecordBytes> LogFile::readRecords(DayNumber first, std::size_t count) {
  static_assert(sizeof(RecordBytes) == kRecordSize, "records lie end to end in a vector");
  const SystemCalls& sys = systemCalls();
  std::vector<RecordBytes> records(count);
  auto* bytes = reinterpret_cast<std::uint8_t*>(records.data());
  const std::size_t size = count * kRecordSize;
  const off_t position = recordPosition(first);
  std::size_t got = 0;
  while (got < size) {
    const ssize_t n = retryInterrupted([&] {
      return sys.pread(fd_, bytes + got, size - got, position + static_cast<off_t>(got));
    });
    if (n < 0) throwLogFailure(LogStep::kRead, errno, first);
    if (n == 0) break;  // the end of the file: zeros from here
    got += static_cast<std::size_t>(n);
  }
  return records;
}

void LogFile::writeRecord(DayNumber day, const DayRecord& record) {
  store(day, [&](const RecordBytes&) {
    RecordBytes bytes{};
    encodeRecord(record, bytes);
    return std::optional<RecordBytes>(bytes);
  });
}

bool LogFile::updateRecord(DayNumber day, const RecordChange& change) {
  return store(day, [&](const RecordBytes& stored) -> std::optional<RecordBytes> {
    const std::optional<DayRecord> changed = change(decodeRecord(stored));
    if (!changed) return std::nullopt;
    RecordBytes bytes{};
    encodeRecord(*changed, bytes);
    return bytes;
  });
}

bool LogFile::updateRecordBytes(DayNumber day, const RecordBytesChange& change) {
  return store(day, change);
}

bool LogFile::store(DayNumber day, const RecordBytesChange& change) {
  const SystemCalls& sys = systemCalls();
  const off_t position = recordPosition(day);
  // Stored means stored in the file the name points to: checked before the write and again once
  // it is synced, since the name may have been pointed elsewhere in between. Writing the same
  // record twice is harmless.
  for (int round = 1;; ++round) {
    followReplacedName();
    const RecordsLock lock(fd_, day, 1);
    const std::optional<RecordBytes> changed = change(readRecord(day));
    if (!changed) return false;
    buffer_ = *changed;
    const ssize_t written =
        retryInterrupted([&] { return sys.pwrite(fd_, buffer_.data(), kRecordSize, position); });
    if (written < 0) throwLogFailure(LogStep::kWrite, errno, day);
    if (written < kRecordSize) throwLogFailure(LogStep::kShortWrite, 0, day);
    if (syncFailed(retryInterrupted([&] { return sys.fdatasync(fd_); }))) {
      throwLogFailure(LogStep::kSync, errno, day);
    }
    if (namesOpenFile(path_.c_str(), fd_)) return true;
    if (round == kMaxWriteRounds) throwLogFailure(LogStep::kReplaced, 0, day);
  }
}

void LogFile::writeRecords(const std::vector<std::pair<DayNumber, RecordBytes>>& records,
                           std::size_t& written) {
  const SystemCalls& sys = systemCalls();
  written = 0;
  std::vector<std::uint8_t> run;
  for (std::size_t first = 0; first < records.size();) {
    // A run of neighbouring records goes in one transfer. A write that a kill cuts short stops at
    // a page's end, which is a record's end: each record is the old one or the new.
    std::size_t end = first + 1;
    while (end < records.size() && records[end].first == records[end - 1].first + 1)
      ++end;
    run.clear();
    for (std::size_t i = first; i < end; ++i)
      run.insert(run.end(), records[i].second.begin(), records[i].second.end());
    const DayNumber day = records[first].first;
    const ssize_t n = retryInterrupted(
        [&] { return sys.pwrite(fd_, run.data(), run.size(), recordPosition(day)); });
    if (n < 0) throwLogFailure(LogStep::kWrite, errno, day);
    if (static_cast<std::size_t>(n) < run.size()) {
      written += static_cast<std::size_t>(n) / kRecordSize;
      throwLogFailure(LogStep::kShortWrite, 0,
                      static_cast<DayNumber>(day + static_cast<DayNumber>(n / kRecordSize)));
    }
    written += end - first;
    first = end;
  }
  if (records.empty()) return;
  if (syncFailed(retryInterrupted([&] { return sys.fdatasync(fd_); }))) {
    throwLogFailure(LogStep::kSync, errno, records.front().first);
  }
}

bool LogFile::namesItsFile() const {
  return namesOpenFile(path_.c_str(), fd_);
}

bool isSameFile(const LogFile& a, const LogFile& b) {
  const struct stat first = a.status();
  const struct stat second = b.status();
  return first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

void LogFile::followReplacedName() {
  if (namesOpenFile(path_.c_str(), fd_)) return;
  try {
    const int replacement = openLogFile(path_.c_str(), LogAccess::kWrite);
    closeFile(fd_);
    fd_ = replacement;
  } catch (LogFailure& failure) {
    failure.reopening = true;
    throw;
  }
}

}  // namespace pk
