// A temporary file in the target directory, written, synced and then renamed or linked.
#include "pklog/days/new_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdlib>

#include "log/log_file_open.hpp"
#include "log/system_calls.hpp"
#include "pklog/basics/log_failure_text.hpp"
#include "pklog/basics/pklog_error.hpp"

namespace pk::pklog {

namespace {

// A temporary file that is removed again unless it was given its name.
class TemporaryFile {
 public:
  explicit TemporaryFile(const std::string& directory) {
    struct stat status {};
    if (::stat(directory.c_str(), &status) != 0) dataError(systemMessage(directory, errno));
    if (!S_ISDIR(status.st_mode)) dataError(directory + ": not a directory");
    path_ = directory + "/" + kTemporaryPrefix + "XXXXXX";
    fd_ = ::mkostemp(path_.data(), O_CLOEXEC);
    if (fd_ < 0) {
      const int failure = errno;
      path_.clear();
      dataError(systemMessage(directory, failure));
    }
  }
  ~TemporaryFile() {
    if (fd_ >= 0) ::close(fd_);
    if (!path_.empty()) ::unlink(path_.c_str());
  }
  TemporaryFile(const TemporaryFile&) = delete;
  TemporaryFile& operator=(const TemporaryFile&) = delete;

  // mkstemp makes it private; it gets the mode it is to have before it has a name.
  void setMode(mode_t mode, const std::string& target) {
    if (::fchmod(fd_, mode & 07777) != 0) dataError(systemMessage(target, errno));
  }
  // A new file: the log's read and write bits, and never more than the umask allows (a log that
  // is a device may be open to everyone).
  void setNewMode(mode_t logMode, const std::string& target) {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    setMode(logMode & 0666 & ~mask, target);
  }

  // The owner and group of the file it replaces, where this user may give them; the mode is set
  // again after, since a change of owner clears the set-user and set-group bits.
  void takeOwnerOf(const struct stat& replaced) {
    if (::fchown(fd_, replaced.st_uid, replaced.st_gid) != 0) {
      [[maybe_unused]] const int ignored = ::fchown(fd_, static_cast<uid_t>(-1), replaced.st_gid);
    }
  }

  void write(const char* data, std::size_t size, const std::string& target) {
    while (size > 0) {
      const ssize_t n = retryInterrupted([&] { return ::write(fd_, data, size); });
      if (n < 0) dataError(systemMessage(target, errno));
      data += n;
      size -= static_cast<std::size_t>(n);
    }
  }

  void sync(const std::string& target) {
    if (retryInterrupted([&] { return ::fsync(fd_); }) != 0) {
      dataError(systemMessage(target, errno));
    }
  }

  const std::string& path() const { return path_; }
  void forget() { path_.clear(); }  // it has its name now

 private:
  std::string path_;
  int fd_ = -1;
};

// The kernel's rule for links in shared directories: in a sticky directory anyone may write, a
// link owned neither by this user nor by the directory's owner is not followed.
bool isForeignLink(const std::string& name, const struct stat& link) {
  struct stat directory {};
  if (::stat(directoryOf(name).c_str(), &directory) != 0) return false;
  constexpr mode_t kShared = S_ISVTX | S_IWOTH;
  return (directory.st_mode & kShared) == kShared && link.st_uid != ::geteuid() &&
         link.st_uid != directory.st_uid;
}

void writeToStream(const std::string& path, const std::string& content) {
  const int fd =
      retryInterrupted([&] { return ::open(path.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC); });
  if (fd < 0) dataError(systemMessage(path, errno));
  const char* data = content.data();
  std::size_t size = content.size();
  while (size > 0) {
    const ssize_t n = retryInterrupted([&] { return ::write(fd, data, size); });
    if (n < 0) {
      const int failure = errno;
      ::close(fd);
      dataError(systemMessage(path, failure));
    }
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  if (::close(fd) != 0 && errno != EINTR) dataError(systemMessage(path, errno));
}

}  // namespace

void writeWholeFile(const std::string& named, const std::string& content, mode_t newMode) {
  // A symbolic link stays one: the file it points to is the one replaced, beside itself. One that
  // another user planted in a shared directory is not followed, by the log's own rule.
  std::string path = named;
  struct stat link {};
  if (::lstat(named.c_str(), &link) == 0 && S_ISLNK(link.st_mode)) {
    if (isForeignLink(named, link)) {
      dataError(named + ": a link another user made in a shared directory; not followed");
    }
    if (char* resolved = ::realpath(named.c_str(), nullptr)) {
      path = resolved;
      std::free(resolved);
    }
  }
  struct stat status {};
  const bool replacing = ::stat(path.c_str(), &status) == 0;
  // A pipe or a terminal (/dev/stdout, a named pipe, /dev/null) takes the text as it is: there is
  // no file to replace.
  if (replacing && (S_ISFIFO(status.st_mode) || S_ISCHR(status.st_mode))) {
    writeToStream(path, content);
    return;
  }
  if (replacing && !S_ISREG(status.st_mode)) dataError(path + ": not a regular file");
  const std::string directory = directoryOf(path);
  TemporaryFile file(directory);
  if (replacing && (status.st_uid != ::geteuid() || status.st_gid != ::getegid())) {
    file.takeOwnerOf(status);
  }
  if (replacing) {
    file.setMode(status.st_mode, path);
  } else {
    file.setNewMode(newMode, path);
  }
  file.write(content.data(), content.size(), path);
  file.sync(path);
  if (::rename(file.path().c_str(), path.c_str()) != 0) dataError(systemMessage(path, errno));
  file.forget();
  syncDirectoryAt(AT_FDCWD, directory.c_str());
}

std::string copyToNewFile(int sourceFd, const std::string& directory, const std::string& stem,
                          mode_t mode) {
  TemporaryFile file(directory);
  file.setNewMode(mode, directory);
  std::array<char, 1 << 16> buffer{};
  off_t position = 0;
  for (;;) {
    const ssize_t n =
        retryInterrupted([&] { return ::pread(sourceFd, buffer.data(), buffer.size(), position); });
    if (n < 0) dataError(systemMessage(directory, errno));
    if (n == 0) break;
    file.write(buffer.data(), static_cast<std::size_t>(n), directory);
    position += n;
  }
  file.sync(directory);
  // link, not rename: an existing backup of the same second is never replaced.
  for (int suffix = 1; suffix <= 100; ++suffix) {
    // Appended piece by piece: GCC 12 misreads a chain of + on temporaries at -O3.
    std::string name = directory;
    name.append("/").append(stem);
    if (suffix > 1) name.append("-").append(std::to_string(suffix));
    name.append(".log");
    if (::link(file.path().c_str(), name.c_str()) == 0) {
      ::unlink(file.path().c_str());
      file.forget();
      syncDirectoryAt(AT_FDCWD, directory.c_str());
      return name;
    }
    if (errno != EEXIST) dataError(systemMessage(name, errno));
  }
  dataError(directory + ": too many backups of the same second");
}

std::string directoryOf(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

}  // namespace pk::pklog
