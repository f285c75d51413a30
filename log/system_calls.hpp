// The system calls the log file makes, as one table of plain function pointers: the operating
// system's own calls in the program, calls that fail on purpose in tests.
#pragma once

#include <sys/types.h>

namespace pk {

struct SystemCalls {
  int (*open)(const char* path, int flags, mode_t mode);
  ssize_t (*pread)(int fd, void* buffer, size_t size, off_t offset);
  ssize_t (*pwrite)(int fd, const void* buffer, size_t size, off_t offset);
  int (*fdatasync)(int fd);
  int (*fsync)(int fd);
  int (*close)(int fd);
};

// The operating system's calls.
SystemCalls realSystemCalls();

// The calls the log makes; the real ones until a test sets others.
const SystemCalls& systemCalls();
void setSystemCalls(const SystemCalls& calls);

}  // namespace pk
