// The system calls the log file makes, as one table of plain function pointers: the operating
// system's own calls in the program, calls that fail on purpose in tests.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>

#include <cerrno>

namespace pk {

struct SystemCalls {
  int (*openat)(int directory, const char* path, int flags, mode_t mode);
  // Also stats an open descriptor: an empty path with AT_EMPTY_PATH.
  int (*fstatat)(int directory, const char* path, struct stat* status, int flags);
  ssize_t (*readlinkat)(int directory, const char* path, char* buffer, size_t size);
  ssize_t (*pread)(int fd, void* buffer, size_t size, off_t offset);
  ssize_t (*pwrite)(int fd, const void* buffer, size_t size, off_t offset);
  int (*fdatasync)(int fd);
  int (*fsync)(int fd);
  int (*close)(int fd);
  // fcntl's record locks: F_OFD_SETLKW and F_OFD_SETLK.
  int (*lock)(int fd, int command, struct flock* range);
  // The files made beside the log and the ones read for it: a pipe's reads and writes, a new
  // file's name and mode.
  ssize_t (*read)(int fd, void* buffer, size_t size);
  ssize_t (*write)(int fd, const void* buffer, size_t size);
  int (*renameat)(int fromDirectory, const char* from, int toDirectory, const char* to);
  int (*linkat)(int fromDirectory, const char* from, int toDirectory, const char* to, int flags);
  int (*unlinkat)(int directory, const char* path, int flags);
  int (*fchmod)(int fd, mode_t mode);
  int (*fchown)(int fd, uid_t owner, gid_t group);
  // A directory's entries, as getdents64 gives them (log/directory_names.hpp reads them).
  ssize_t (*getdents)(int fd, void* buffer, size_t size);
};

// The operating system's calls.
SystemCalls realSystemCalls();

// The calls the log makes; the real ones until a test sets others.
const SystemCalls& systemCalls();
void setSystemCalls(const SystemCalls& calls);

// Repeats a call that a signal interrupted before it did anything (also a lock's wait). Not for
// close: on Linux the descriptor is gone by then, and a repeat could close one that another open
// has just reused.
template <typename Call>
auto retryInterrupted(Call call) {
  for (;;) {
    const auto result = call();
    if (result != -1 || errno != EINTR) return result;
  }
}

}  // namespace pk
