// The walk from the log's name to an open file: each component opened on its own without
// following it, each link checked through descriptors of the link itself and of its directory,
// so that nothing can be swapped in between the check and the open it guards; the new file's
// directory synced when it can be. Failures are LogFailure values.
#include "log/log_file_open.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <string>
#include <string_view>
#include <vector>

#include "log/descriptor.hpp"
#include "log/log_failure.hpp"
#include "log/system_calls.hpp"

namespace pk {

namespace {

// As many links as the kernel follows in one path; also bounds the retries when another program
// keeps changing the name under the walk.
constexpr int kMaxLinks = 40;
constexpr std::size_t kLinkTargetSize = 4096;

// A directory on the walk: the current directory until the walk leaves it.
struct Directory {
  Descriptor own;
  int fd() const { return own.at(); }
};

int openAt(int directory, const char* path, int flags, mode_t mode = 0) {
  const SystemCalls& sys = systemCalls();
  return retryInterrupted([&] { return sys.openat(directory, path, flags | O_CLOEXEC, mode); });
}

bool statusOf(int fd, struct stat& status) {
  const SystemCalls& sys = systemCalls();
  return retryInterrupted([&] { return sys.fstatat(fd, "", &status, AT_EMPTY_PATH); }) == 0;
}

// The components of a path, empty ones dropped; a path that ends in "/" names a directory, so
// its last component is ".".
std::vector<std::string> componentsOf(std::string_view path) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  while (start <= path.size()) {
    std::size_t end = path.find('/', start);
    if (end == std::string_view::npos) end = path.size();
    if (end > start) parts.emplace_back(path.substr(start, end - start));
    start = end + 1;
  }
  if (parts.empty() || path.back() == '/') parts.emplace_back(".");
  return parts;
}

// What the kernel's link for an open file reads when the file has no path: "pipe:[4711]",
// "socket:[4712]" (/proc/self/fd/0 for a pipe on standard input, bash's <(...) as /dev/fd/63).
bool isKernelObject(std::string_view target) {
  return !target.empty() && target.front() != '/' && target.back() == ']' &&
         target.find(":[") != std::string_view::npos;
}

class LogFileOpener {
 public:
  explicit LogFileOpener(LogAccess access) : access_(access) {}

  // The file `path` points to from `directory`, open for reading and writing.
  int open(Directory directory, std::string_view path) {
    std::string last;
    directory = walkToLast(std::move(directory), path, last);
    return openLast(std::move(directory), last);
  }

  // Where `path` leads from `directory`: the directory of its last name, and that name, a link
  // there followed too.
  PlacedName place(Directory directory, std::string_view path) {
    std::string last;
    directory = walkToLast(std::move(directory), path, last);
    for (int attempt = 0; attempt <= kMaxLinks; ++attempt) {
      Descriptor link(openAt(directory.fd(), last.c_str(), O_PATH | O_NOFOLLOW));
      if (link.get() < 0 && errno == ENOENT) return PlacedName{std::move(directory.own), last};
      if (link.get() < 0) fail(errno);
      struct stat status {};
      if (!statusOf(link.get(), status)) fail(errno);
      if (!S_ISLNK(status.st_mode)) return PlacedName{std::move(directory.own), last};
      const std::string target = followedLink(directory.fd(), link.get(), status);
      link.reset();
      if (isKernelObject(target)) return PlacedName{std::move(directory.own), last, true};
      directory = walkToLast(std::move(directory), target, last);
    }
    fail(ELOOP);
  }

 private:
  [[noreturn]] static void fail(int errnoValue) { throwLogFailure(LogStep::kOpen, errnoValue); }

  // The directory that holds the last name of `path`, every name before it entered; `last` that
  // name.
  Directory walkToLast(Directory directory, std::string_view path, std::string& last) {
    std::vector<std::string> parts = componentsOf(path);
    if (!path.empty() && path.front() == '/') directory = rootDirectory();
    for (std::size_t i = 0; i + 1 < parts.size(); ++i)
      directory = enter(std::move(directory), parts[i]);
    last = parts.back();
    return directory;
  }

  Directory rootDirectory() const {
    const int fd = openAt(AT_FDCWD, "/", O_PATH | O_DIRECTORY);
    if (fd < 0) fail(errno);
    return Directory{Descriptor(fd)};
  }

  // The directory `name` points to from `from`.
  Directory enter(Directory from, const std::string& name) {
    Descriptor node(openAt(from.fd(), name.c_str(), O_PATH | O_NOFOLLOW));
    if (node.get() < 0) fail(errno);
    struct stat status {};
    if (!statusOf(node.get(), status)) fail(errno);
    if (S_ISDIR(status.st_mode)) return Directory{std::move(node)};
    if (!S_ISLNK(status.st_mode)) fail(ENOTDIR);
    const std::string target = followedLink(from.fd(), node.get(), status);
    node.reset();
    std::vector<std::string> parts = componentsOf(target);
    if (target.front() == '/') from = rootDirectory();
    for (const std::string& part : parts)
      from = enter(std::move(from), part);
    return from;
  }

  // The target of the link open as `link` in `directory`, once the rule allows following it.
  std::string followedLink(int directory, int link, const struct stat& linkStatus) {
    if (++links_ > kMaxLinks) fail(ELOOP);
    struct stat directoryStatus {};
    if (!statusOf(directory, directoryStatus)) fail(errno);
    constexpr mode_t kShared = S_ISVTX | S_IWOTH;
    if ((directoryStatus.st_mode & kShared) == kShared && linkStatus.st_uid != geteuid() &&
        linkStatus.st_uid != directoryStatus.st_uid) {
      throwLogFailure(LogStep::kForeignLink, 0);
    }
    // Read from the link's own descriptor: the link that was checked, whatever the name holds now.
    std::array<char, kLinkTargetSize> target{};
    const SystemCalls& sys = systemCalls();
    const ssize_t length =
        retryInterrupted([&] { return sys.readlinkat(link, "", target.data(), target.size()); });
    if (length < 0) fail(errno);
    if (length == 0 || static_cast<std::size_t>(length) == target.size()) fail(ENAMETOOLONG);
    return std::string(target.data(), static_cast<std::size_t>(length));
  }

  int openLast(Directory directory, const std::string& name) {
    // O_NONBLOCK for reading: a FIFO must not hang the open (it is refused below); opened for
    // writing too, a FIFO opens at once.
    const int access = access_ == LogAccess::kRead    ? O_RDONLY | O_NONBLOCK
                       : access_ == LogAccess::kInput ? O_RDONLY | O_NOCTTY
                                                      : O_RDWR;
    for (int attempt = 0; attempt <= kMaxLinks; ++attempt) {
      // Never through a link: one is opened on its own below, and checked first.
      const int fd = openAt(directory.fd(), name.c_str(), access | O_NOFOLLOW);
      if (fd >= 0) return accepted(Descriptor(fd));
      const int failure = errno;
      if (failure == ELOOP) {
        Descriptor link(openAt(directory.fd(), name.c_str(), O_PATH | O_NOFOLLOW));
        if (link.get() < 0 && errno == ENOENT) continue;  // removed meanwhile
        if (link.get() < 0) fail(errno);
        struct stat status {};
        if (!statusOf(link.get(), status)) fail(errno);
        if (!S_ISLNK(status.st_mode)) continue;  // replaced meanwhile by a file
        const std::string target = followedLink(directory.fd(), link.get(), status);
        link.reset();
        if (isKernelObject(target)) {
          // The object has no path to walk: opened through the link the rule allowed.
          const int object = openAt(directory.fd(), name.c_str(), access);
          if (object < 0) fail(errno);
          return accepted(Descriptor(object));
        }
        return open(std::move(directory), target);
      }
      if (failure == ENOENT && access_ == LogAccess::kWrite) {
        // O_EXCL: created here and now, or made by someone else meanwhile, then opened as theirs.
        const int created =
            openAt(directory.fd(), name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW, 0666);
        if (created >= 0) {
          syncDirectory(directory.fd());
          return created;
        }
        if (errno == EEXIST) continue;
        fail(errno);
      }
      if (failure == ENXIO && isSocket(directory.fd(), name)) {
        throwLogFailure(LogStep::kNotAFile, 0);
      }
      fail(failure);
    }
    fail(ELOOP);
  }

  // A regular file or a device; a pipe would take the records and give none of them back.
  int accepted(Descriptor file) const {
    struct stat status {};
    if (!statusOf(file.get(), status)) fail(errno);
    // Only opened for reading does a directory get this far.
    if (S_ISDIR(status.st_mode)) fail(EISDIR);
    if (access_ == LogAccess::kInput) return file.release();
    if (!S_ISREG(status.st_mode) && !S_ISCHR(status.st_mode) && !S_ISBLK(status.st_mode)) {
      throwLogFailure(LogStep::kNotAFile, 0);
    }
    return file.release();
  }

  static bool isSocket(int directory, const std::string& name) {
    struct stat status {};
    const SystemCalls& sys = systemCalls();
    return retryInterrupted([&] {
             return sys.fstatat(directory, name.c_str(), &status, AT_SYMLINK_NOFOLLOW);
           }) == 0 &&
           S_ISSOCK(status.st_mode);
  }

  static void syncDirectory(int directory) { syncDirectoryAt(directory, "."); }

  LogAccess access_;
  int links_ = 0;
};

}  // namespace

int openLogFile(const char* name, LogAccess access) {
  return LogFileOpener(access).open(Directory{}, name);
}

PlacedName placeName(const char* path) {
  return LogFileOpener(LogAccess::kWrite).place(Directory{}, path);
}

void syncDirectoryAt(int from, const char* directory) {
  Descriptor opened(openAt(from, directory, O_RDONLY | O_DIRECTORY));
  if (opened.get() < 0) return;
  const SystemCalls& sys = systemCalls();
  retryInterrupted([&] { return sys.fsync(opened.get()); });
}

bool namesOpenFile(const char* name, int fd) {
  struct stat open {};
  struct stat named {};
  const SystemCalls& sys = systemCalls();
  return statusOf(fd, open) &&
         retryInterrupted([&] { return sys.fstatat(AT_FDCWD, name, &named, 0); }) == 0 &&
         open.st_dev == named.st_dev && open.st_ino == named.st_ino;
}

}  // namespace pk
