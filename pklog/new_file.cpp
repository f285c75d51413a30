// A temporary file in the target directory, written, synced and then renamed or linked.
#include "pklog/new_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>

#include "pklog/file_calls.hpp"
#include "pklog/pklog_error.hpp"

namespace pk::pklog {

namespace {

// A temporary file that is removed again unless it was given its name.
class TemporaryFile {
 public:
  explicit TemporaryFile(const std::string& directory) {
    struct stat status {};
    if (::stat(directory.c_str(), &status) != 0) dataError(systemMessage(directory, errno));
    if (!S_ISDIR(status.st_mode)) dataError(directory + ": not a directory");
    path_ = directory + "/.pklog-XXXXXX";
    fd_ = ::mkstemp(path_.data());
    if (fd_ < 0) dataError(systemMessage(directory, errno));
    // mkstemp makes it private; the file gets the permissions any new file of the user gets.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    ::fchmod(fd_, 0666 & ~mask);
  }
  ~TemporaryFile() {
    if (fd_ >= 0) ::close(fd_);
    if (!path_.empty()) ::unlink(path_.c_str());
  }
  TemporaryFile(const TemporaryFile&) = delete;
  TemporaryFile& operator=(const TemporaryFile&) = delete;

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

}  // namespace

void writeWholeFile(const std::string& path, const std::string& content) {
  struct stat status {};
  if (::stat(path.c_str(), &status) == 0 && !S_ISREG(status.st_mode)) {
    dataError(path + ": not a regular file");
  }
  const std::string directory = directoryOf(path);
  TemporaryFile file(directory);
  file.write(content.data(), content.size(), path);
  file.sync(path);
  if (::rename(file.path().c_str(), path.c_str()) != 0) dataError(systemMessage(path, errno));
  file.forget();
  syncDirectory(directory);
}

std::string copyToNewFile(int sourceFd, const std::string& directory, const std::string& stem) {
  TemporaryFile file(directory);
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
      syncDirectory(directory);
      return name;
    }
    if (errno != EEXIST) dataError(systemMessage(name, errno));
  }
  dataError(directory + ": too many backups of the same second");
}

}  // namespace pk::pklog
