// Directories opened with O_NOFOLLOW and walked by descriptor (openat, fstatat with
// AT_SYMLINK_NOFOLLOW), so that no name is looked up again through a link that replaced it.
#include "pklog/formats/directory_walk.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <vector>

#include "log/directory_names.hpp"
#include "log/system_calls.hpp"
#include "pklog/basics/log_failure_text.hpp"
#include "pklog/basics/pklog_error.hpp"

namespace pk::pklog {

namespace {

// Lists one open directory, sorts the names and goes through them, calling itself for a
// subdirectory and onFile for a regular file. Directories and files share one order, so a
// subdirectory's whole content comes where its name falls. It owns the descriptor it is given and
// closes it on every way out, so an exception from deep down closes each level as it passes. The
// counts add up in one object shared by all levels.
void walk(int directory, const std::string& path, WalkCount& count,
          const std::function<void(int, const std::string&)>& onFile) {
  std::vector<std::string> names;
  if (const int error = namesInDirectory(directory, names); error != 0) {
    systemCalls().close(directory);
    dataError(systemMessage(path, error));
  }
  std::sort(names.begin(), names.end());
  try {
    for (const std::string& name : names) {
      // The path serves messages and onFile; opening goes by descriptor and bare name. From "/"
      // the name "a" gives "/a", not "//a".
      const std::string inner = path + (path.ends_with('/') ? "" : "/") + name;
      struct stat status {};
      if (systemCalls().fstatat(directory, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0) {
        dataError(systemMessage(inner, errno));
      }
      if (!S_ISDIR(status.st_mode) && !S_ISREG(status.st_mode)) {
        ++count.passedOver;
        continue;
      }
      // The entry may change between fstatat and this open: O_DIRECTORY refuses what is no longer
      // a directory, and O_NONBLOCK avoids waiting on a pipe put in its place.
      const int flags = O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK |
                        (S_ISDIR(status.st_mode) ? O_DIRECTORY : 0);
      const int fd =
          retryInterrupted([&] { return systemCalls().openat(directory, name.c_str(), flags, 0); });
      if (fd < 0) {
        // Replaced by a link since it was listed: passed over, as a link is.
        if (errno == ELOOP) {
          ++count.passedOver;
          continue;
        }
        dataError(systemMessage(inner, errno));
      }
      if (S_ISDIR(status.st_mode)) {
        // The inner call closes fd, even when it throws, so it must not be closed here as well.
        walk(fd, inner, count, onFile);
      } else {
        ++count.files;
        onFile(fd, inner);
      }
    }
  } catch (...) {
    systemCalls().close(directory);
    throw;
  }
  systemCalls().close(directory);
}

}  // namespace

WalkCount walkDirectory(const std::string& path,
                        const std::function<void(int fd, const std::string& path)>& onFile) {
  WalkCount count;
  const int fd = retryInterrupted([&] {
    // O_DIRECTORY makes a path that names a plain file fail here, with the system's message.
    return systemCalls().openat(AT_FDCWD, path.c_str(),
                                O_RDONLY | O_CLOEXEC | O_DIRECTORY | O_NONBLOCK, 0);
  });
  if (fd < 0) dataError(systemMessage(path, errno));
  walk(fd, path, count, onFile);
  return count;
}

}  // namespace pk::pklog
