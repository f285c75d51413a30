// The one place where the log's system calls are chosen.
#include "log/system_calls.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

namespace pk {

namespace {

// openat takes its mode through "...", so it needs a wrapper to fit a plain pointer.
int openFileAt(int directory, const char* path, int flags, mode_t mode) {
  return ::openat(directory, path, flags, mode);
}

// fcntl too takes its argument through "...".
int lockRange(int fd, int command, struct flock* range) {
  return ::fcntl(fd, command, range);
}

constexpr SystemCalls kRealCalls{openFileAt,  ::fstatat,   ::readlinkat, ::pread,    ::pwrite,
                                 ::fdatasync, ::fsync,     ::close,      lockRange,  ::read,
                                 ::write,     ::renameat,  ::linkat,     ::unlinkat, ::fchmod,
                                 ::fchown,    ::getdents64};

// Constant-initialised, so that it is right before any other initialisation runs.
constinit SystemCalls calls = kRealCalls;

}  // namespace

SystemCalls realSystemCalls() {
  return kRealCalls;
}

const SystemCalls& systemCalls() {
  return calls;
}

void setSystemCalls(const SystemCalls& replacement) {
  calls = replacement;
}

}  // namespace pk
