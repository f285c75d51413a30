// The log file through plain system calls: no buffering of ours, a record at a time, each write
// on the device before the next begins.
#include "pklog/log_file.hpp"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "pklog/file_calls.hpp"
#include "pklog/pklog_error.hpp"

namespace pk::pklog {

namespace {

// Tests hold the command here, just before it writes its first record, to show that what
// another program writes meanwhile survives.
void holdBeforeWriteForTests() {
  static bool held = false;
  if (held || std::getenv("PKLOG_TEST_HOLD_BEFORE_WRITE") == nullptr) return;
  held = true;
  raise(SIGSTOP);
}

}  // namespace

LogFile::LogFile(std::string path, Mode mode) : path_(std::move(path)) {
  // O_NONBLOCK: a FIFO of that name must not hang the open; it is refused below.
  const int flags = (mode == Mode::kRead ? O_RDONLY : O_RDWR) | O_CLOEXEC | O_NONBLOCK;
  fd_ = retryInterrupted([&] { return ::open(path_.c_str(), flags); });
  bool created = false;
  if (fd_ < 0 && errno == ENOENT && mode == Mode::kWrite) {
    // Mode 0666 leaves the permissions to the user's umask, as the diary does.
    fd_ = retryInterrupted([&] { return ::open(path_.c_str(), flags | O_CREAT | O_EXCL, 0666); });
    created = fd_ >= 0;
    // The diary created it meanwhile: open what it made.
    if (fd_ < 0 && errno == EEXIST)
      fd_ = retryInterrupted([&] { return ::open(path_.c_str(), flags); });
  }
  if (fd_ < 0) {
    if (errno == ENOENT && mode == Mode::kRead) dataError(path_ + ": no such log file");
    if (errno == EISDIR) dataError(path_ + ": is a directory");
    dataError(systemMessage(path_, errno));
  }
  struct stat status {};
  if (::fstat(fd_, &status) != 0) {
    const int failure = errno;
    ::close(fd_);
    dataError(systemMessage(path_, failure));
  }
  if (!S_ISREG(status.st_mode)) {
    ::close(fd_);
    dataError(path_ + (S_ISDIR(status.st_mode) ? ": is a directory" : ": not a regular file"));
  }
  device_ = status.st_dev;
  inode_ = status.st_ino;
  if (created) {
    try {
      syncDirectory(directoryOf(path_));
    } catch (...) {
      ::close(fd_);
      throw;
    }
  }
}

LogFile::~LogFile() {
  // Every record was synced when it was written; close has nothing left to report.
  if (fd_ >= 0) ::close(fd_);
}

off_t LogFile::size() const {
  struct stat status {};
  if (::fstat(fd_, &status) != 0) dataError(systemMessage(path_, errno));
  return status.st_size;
}

RecordBytes LogFile::readRecord(DayNumber day) const {
  RecordBytes bytes{};
  const off_t position = recordPosition(day);
  std::size_t got = 0;
  while (got < bytes.size()) {
    const ssize_t n = retryInterrupted([&] {
      return ::pread(fd_, bytes.data() + got, bytes.size() - got,
                     position + static_cast<off_t>(got));
    });
    if (n < 0) dataError(systemMessage(path_, errno));
    if (n == 0) break;  // the end of the file: the rest stays zero, as the diary reads it
    got += static_cast<std::size_t>(n);
  }
  return bytes;
}

void LogFile::writeRecord(DayNumber day, const DayRecord& record) {
  RecordBytes bytes{};
  encodeRecord(record, bytes);
  holdBeforeWriteForTests();
  const ssize_t written = retryInterrupted(
      [&] { return ::pwrite(fd_, bytes.data(), bytes.size(), recordPosition(day)); });
  if (written < 0) dataError(systemMessage(path_, errno));
  if (written != static_cast<ssize_t>(bytes.size())) {
    dataError(path_ + ": the disk is full: record " + std::to_string(day) + " is cut short");
  }
  if (retryInterrupted([&] { return ::fdatasync(fd_); }) != 0) {
    dataError(systemMessage(path_, errno));
  }
}

}  // namespace pk::pklog
