// Each component opened from the one before with O_NOFOLLOW, by the log layer's calls.
#include "pklog/formats/contained_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <vector>

#include "log/system_calls.hpp"
#include "pklog/basics/log_failure_text.hpp"
#include "pklog/basics/pklog_error.hpp"

namespace pk::pklog {

// Turns a relative path into a descriptor by splitting it into names and opening them one at a
// time, each from the descriptor before. The text is judged first, so an absolute path, ".." or a
// path with no names left is refused before the file system is touched. Empty parts and "." are
// dropped: "a//./b.fit" opens "a", then "b.fit". One descriptor is held at a time, and the last
// one passes to the caller, who closes it.
int openInside(const std::string& folder, std::string_view relative, const std::string& name) {
  const std::string shown = name + ": \"" + std::string(relative) + "\"";
  if (relative.empty() || relative.front() == '/')
    dataError(shown + ": not a path inside its folder");
  std::vector<std::string> parts;
  for (std::size_t at = 0; at <= relative.size();) {
    const std::size_t slash = std::min(relative.find('/', at), relative.size());
    const std::string part(relative.substr(at, slash - at));
    if (part == "..") dataError(shown + ": a path out of its folder, not followed");
    if (!part.empty() && part != ".") parts.push_back(part);
    at = slash + 1;
  }
  if (parts.empty()) dataError(shown + ": not a path inside its folder");
  const SystemCalls& sys = systemCalls();
  int directory = retryInterrupted(
      [&] { return sys.openat(AT_FDCWD, folder.c_str(), O_RDONLY | O_CLOEXEC | O_DIRECTORY, 0); });
  if (directory < 0) dataError(systemMessage(folder, errno));
  for (std::size_t p = 0; p < parts.size(); ++p) {
    const bool last = p + 1 == parts.size();
    // O_NONBLOCK on the last name keeps the open from waiting when that name is a pipe with no
    // writer.
    const int flags = O_RDONLY | O_CLOEXEC | O_NOFOLLOW | (last ? O_NONBLOCK : O_DIRECTORY);
    const int fd =
        retryInterrupted([&] { return sys.openat(directory, parts[p].c_str(), flags, 0); });
    // Saved now, since fstatat and close below may overwrite errno.
    const int error = errno;
    // O_NOFOLLOW with O_DIRECTORY says ENOTDIR of a link: told from a plain file by its lstat.
    struct stat status {};
    const bool link = fd < 0 && (error == ELOOP || error == ENOTDIR) &&
                      sys.fstatat(directory, parts[p].c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0 &&
                      S_ISLNK(status.st_mode);
    // The parent is closed whether or not the open succeeded, so no path out of the loop leaks it.
    sys.close(directory);
    if (fd < 0) {
      if (error == ENOENT) return -1;
      if (link) dataError(shown + ": a symbolic link on the way, not followed");
      dataError(shown + ": " + systemMessage(parts[p], error));
    }
    directory = fd;
  }
  return directory;
}

}  // namespace pk::pklog
