// A temporary file in the target's directory, reached by the log's walk: written, synced, then
// renamed over the target or linked to a new name, through the system-call table.
#include "log/new_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdio>

#include "log/archive_name.hpp"
#include "log/descriptor.hpp"
#include "log/directory_names.hpp"
#include "log/log_failure.hpp"
#include "log/log_file_open.hpp"
#include "log/record_stamp.hpp"
#include "log/system_calls.hpp"
#include "log/training_log.hpp"

namespace pk {

namespace {

// Enough records for a year and a half in one read: a log, an archive or a backup holds a stamp
// in the first of its written records.
constexpr std::size_t kStampedRecordsRead = 512;
// Temporary names tried before the directory is given up.
constexpr int kNameAttempts = 100;

[[noreturn]] void fail(LogStep step, int errnoValue) {
  throwLogFailure(step, errnoValue);
}

int openAt(int directory, const char* path, int flags, mode_t mode = 0) {
  const SystemCalls& sys = systemCalls();
  return retryInterrupted([&] { return sys.openat(directory, path, flags | O_CLOEXEC, mode); });
}

bool statusAt(int directory, const char* path, struct stat& status, int flags) {
  const SystemCalls& sys = systemCalls();
  return retryInterrupted([&] { return sys.fstatat(directory, path, &status, flags); }) == 0;
}

void writeAll(int fd, std::string_view data) {
  const SystemCalls& sys = systemCalls();
  while (!data.empty()) {
    const ssize_t n = retryInterrupted([&] { return sys.write(fd, data.data(), data.size()); });
    if (n < 0) fail(LogStep::kWrite, errno);
    if (n == 0) fail(LogStep::kShortWrite, 0);
    data.remove_prefix(static_cast<std::size_t>(n));
  }
}

void syncFile(int fd) {
  const SystemCalls& sys = systemCalls();
  if (retryInterrupted([&] { return sys.fsync(fd); }) != 0) fail(LogStep::kSync, errno);
}

// A file in `directory` under a name no one else has, removed again unless it was given a name.
class TemporaryFile {
 public:
  TemporaryFile(int directory, mode_t mode) : directory_(directory) {
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    unsigned long long seed = static_cast<unsigned long long>(now.tv_nsec) ^
                              (static_cast<unsigned long long>(::getpid()) << 32);
    for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
      seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
      char name[32];
      std::snprintf(name, sizeof name, "%s%08llx", kTemporaryPrefix, seed >> 32);
      const int fd =
          openAt(directory_, name, O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_NOCTTY, mode);
      if (fd >= 0) {
        file_ = Descriptor(fd);
        name_ = name;
        return;
      }
      if (errno != EEXIST) fail(LogStep::kOpen, errno);
    }
    fail(LogStep::kOpen, EEXIST);
  }
  ~TemporaryFile() {
    file_.reset();
    if (!name_.empty()) systemCalls().unlinkat(directory_, name_.c_str(), 0);
  }
  TemporaryFile(const TemporaryFile&) = delete;
  TemporaryFile& operator=(const TemporaryFile&) = delete;

  int fd() const { return file_.get(); }
  const std::string& name() const { return name_; }
  void forget() { name_.clear(); }  // it has its name now

  // The owner, group and mode of the file it replaces; the owner and group only where this user
  // may give them, the mode set after them, since a change of owner clears the set-user and
  // set-group bits.
  void takeOn(const struct stat& replaced) {
    const SystemCalls& sys = systemCalls();
    if (replaced.st_uid != ::geteuid() || replaced.st_gid != ::getegid()) {
      if (sys.fchown(fd(), replaced.st_uid, replaced.st_gid) != 0) {
        sys.fchown(fd(), static_cast<uid_t>(-1), replaced.st_gid);
      }
    }
    if (sys.fchmod(fd(), replaced.st_mode & 07777) != 0) fail(LogStep::kWrite, errno);
  }

 private:
  int directory_;
  Descriptor file_;
  std::string name_;
};

// The file of a name beside the log that is the log's own, an archive's or a backup's, of the
// log given or of the diary's own.
bool isKeptName(std::string_view name, const char* logPath) {
  for (const std::string_view log : {std::string_view(logPath), std::string_view(kLogFileName)}) {
    const std::size_t slash = log.find_last_of('/');
    const std::string_view logName = slash == std::string_view::npos ? log : log.substr(slash + 1);
    if (name == logName || archiveYearOf(log, name) || isBackupName(log, name)) return true;
  }
  return false;
}

// Whether the regular file `name` in `directory` is one no output may replace: the log itself,
// or a file whose first records carry a year stamp.
bool holdsALog(int directory, const std::string& name, const struct stat& status,
               const char* logPath) {
  struct stat log {};
  if (statusAt(AT_FDCWD, logPath, log, 0) && log.st_dev == status.st_dev &&
      log.st_ino == status.st_ino) {
    return true;
  }
  Descriptor file(openAt(directory, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY));
  // One this user may not read is no log of theirs: the diary could not open it either.
  if (file.get() < 0 && errno == EACCES) return false;
  if (file.get() < 0) fail(LogStep::kOpen, errno);
  std::vector<RecordBytes> records(kStampedRecordsRead);
  const SystemCalls& sys = systemCalls();
  const ssize_t got = retryInterrupted(
      [&] { return sys.pread(file.get(), records.data(), records.size() * kRecordSize, 0); });
  if (got < 0) fail(LogStep::kRead, errno);
  const auto whole = static_cast<std::size_t>(got) / kRecordSize;
  for (std::size_t i = 0; i < whole; ++i)
    if (stampedYear(records[i])) return true;
  return false;
}

// `follow`: O_NOFOLLOW, or 0 for the kernel's link to a pipe.
void writeToStream(int directory, const std::string& name, std::string_view content, int follow) {
  Descriptor stream(openAt(directory, name.c_str(), O_WRONLY | O_NOCTTY | follow));
  if (stream.get() < 0) fail(LogStep::kOpen, errno);
  writeAll(stream.get(), content);
  const int fd = stream.release();
  if (systemCalls().close(fd) != 0 && errno != EINTR) fail(LogStep::kWrite, errno);
}

std::string_view lastNameOf(std::string_view path) {
  while (path.size() > 1 && path.back() == '/')
    path.remove_suffix(1);
  const std::size_t slash = path.find_last_of('/');
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

}  // namespace

void writeOutputFile(const char* path, std::string_view content, const char* logPath) {
  if (isKeptName(lastNameOf(path), logPath)) fail(LogStep::kKeptFile, 0);
  const PlacedName place = placeName(path);
  const int directory = place.directory.at();
  if (place.kernelObject) {
    writeToStream(directory, place.name, content, 0);
    return;
  }
  if (isKeptName(place.name, logPath)) fail(LogStep::kKeptFile, 0);
  struct stat status {};
  const bool replacing = statusAt(directory, place.name.c_str(), status, AT_SYMLINK_NOFOLLOW);
  if (!replacing && errno != ENOENT) fail(LogStep::kOpen, errno);
  // A pipe or a terminal takes the text as it is: there is no file to replace.
  if (replacing && (S_ISFIFO(status.st_mode) || S_ISCHR(status.st_mode))) {
    writeToStream(directory, place.name, content, O_NOFOLLOW);
    return;
  }
  if (replacing && !S_ISREG(status.st_mode)) fail(LogStep::kNotAFile, 0);
  if (replacing && holdsALog(directory, place.name, status, logPath)) {
    fail(LogStep::kKeptFile, 0);
  }
  // A new output of the log's days is as private as the log.
  struct stat log {};
  const mode_t newMode = statusAt(AT_FDCWD, logPath, log, 0) ? log.st_mode & 0666 : 0666;
  TemporaryFile file(directory, replacing ? 0600 : newMode);
  if (replacing) file.takeOn(status);
  writeAll(file.fd(), content);
  syncFile(file.fd());
  const SystemCalls& sys = systemCalls();
  if (sys.renameat(directory, file.name().c_str(), directory, place.name.c_str()) != 0) {
    fail(LogStep::kWrite, errno);
  }
  file.forget();
  syncDirectoryAt(directory, ".");
}

std::string copyToNewFile(int sourceFd, const std::string& directoryPath, const std::string& stem,
                          mode_t mode) {
  const PlacedName place = placeName(directoryPath.c_str());
  Descriptor directory(
      openAt(place.directory.at(), place.name.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW));
  if (directory.get() < 0) fail(LogStep::kOpen, errno);
  TemporaryFile file(directory.get(), mode & 0666);
  const SystemCalls& sys = systemCalls();
  std::array<char, 1 << 16> buffer{};
  off_t position = 0;
  for (;;) {
    const ssize_t n = retryInterrupted(
        [&] { return sys.pread(sourceFd, buffer.data(), buffer.size(), position); });
    if (n < 0) fail(LogStep::kRead, errno);
    if (n == 0) break;
    writeAll(file.fd(), std::string_view(buffer.data(), static_cast<std::size_t>(n)));
    position += n;
  }
  syncFile(file.fd());
  // link, not rename: an existing backup of the same second is never replaced.
  for (int suffix = 1; suffix <= kNameAttempts; ++suffix) {
    std::string name = stem;
    if (suffix > 1) name.append("-").append(std::to_string(suffix));
    name.append(".log");
    if (sys.linkat(directory.get(), file.name().c_str(), directory.get(), name.c_str(), 0) == 0) {
      sys.unlinkat(directory.get(), file.name().c_str(), 0);
      file.forget();
      syncDirectoryAt(directory.get(), ".");
      return directoryPath + "/" + name;
    }
    if (errno != EEXIST) fail(LogStep::kWrite, errno);
  }
  fail(LogStep::kOpen, EEXIST);
}

bool namesDescriptor(const char* path, int fd) {
  struct stat named {};
  struct stat open {};
  return statusAt(AT_FDCWD, path, named, 0) && statusAt(fd, "", open, AT_EMPTY_PATH) &&
         named.st_dev == open.st_dev && named.st_ino == open.st_ino;
}

bool nameExists(const char* path) {
  struct stat status {};
  return statusAt(AT_FDCWD, path, status, AT_SYMLINK_NOFOLLOW);
}

std::vector<std::string> namesIn(const std::string& directory) {
  const int fd = openAt(AT_FDCWD, directory.c_str(), O_RDONLY | O_DIRECTORY);
  if (fd < 0) fail(LogStep::kOpen, errno);
  std::vector<std::string> names;
  const int failure = namesInDirectory(fd, names);
  systemCalls().close(fd);
  if (failure != 0) fail(LogStep::kRead, failure);
  return names;
}

std::string directoryOf(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

}  // namespace pk
