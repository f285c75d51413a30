// Directories synced and failures named, for every file pklog opens or makes.
#include "pklog/file_calls.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cstring>

#include "pklog/pklog_error.hpp"

namespace pk::pklog {

void syncDirectory(const std::string& directory) {
  const int fd = retryInterrupted(
      [&] { return ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); });
  if (fd < 0) dataError(systemMessage(directory, errno));
  const int result = retryInterrupted([&] { return ::fsync(fd); });
  const int failure = errno;
  ::close(fd);
  // EINVAL: this file system cannot sync a directory.
  if (result != 0 && failure != EINVAL) dataError(systemMessage(directory, failure));
}

std::string systemMessage(const std::string& path, int errnoValue) {
  return path + ": " + std::strerror(errnoValue);
}

std::string directoryOf(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

}  // namespace pk::pklog
