// A test-only interposer, preloaded into pklog: it stops the process (SIGSTOP) on entry to the
// Nth record lock it waits for, write at a position or link, before the call runs, so that a test
// can act while pklog is held at exactly that point and then let it go on with SIGCONT.
//   PK_HOLD_AT     "lock" (a record's write lock, F_OFD_SETLK or F_OFD_SETLKW), "write" (pwrite)
//                  or "link" (linkat)
//   PK_HOLD_COUNT  which one of them, from 1; 1 when unset
#include <dlfcn.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/types.h>
#include <unistd.h>

#include <cstdarg>
#include <cstdlib>
#include <cstring>

namespace {

int seen = 0;

void holdIfDue(const char* point) {
  const char* at = std::getenv("PK_HOLD_AT");
  if (at == nullptr || std::strcmp(at, point) != 0) return;
  const char* count = std::getenv("PK_HOLD_COUNT");
  if (++seen == (count != nullptr ? std::atoi(count) : 1)) raise(SIGSTOP);
}

template <typename Function>
Function next(const char* name) {
  return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

int forwardFcntl(const char* name, int fd, int command, void* argument) {
  if ((command == F_OFD_SETLKW || command == F_OFD_SETLK) &&
      static_cast<const struct flock*>(argument)->l_type == F_WRLCK) {
    holdIfDue("lock");
  }
  using Fcntl = int (*)(int, int, ...);
  static const Fcntl real = next<Fcntl>(name);
  return real(fd, command, argument);
}

ssize_t forwardPwrite(const char* name, int fd, const void* buffer, size_t size, off_t offset) {
  holdIfDue("write");
  using Pwrite = ssize_t (*)(int, const void*, size_t, off_t);
  static const Pwrite real = next<Pwrite>(name);
  return real(fd, buffer, size, offset);
}

}  // namespace

// Every command pklog's log passes a pointer or nothing, so the argument is taken as one.
extern "C" int fcntl(int fd, int command, ...) {
  va_list arguments;
  va_start(arguments, command);
  void* argument = va_arg(arguments, void*);
  va_end(arguments);
  return forwardFcntl("fcntl", fd, command, argument);
}

extern "C" int fcntl64(int fd, int command, ...) {
  va_list arguments;
  va_start(arguments, command);
  void* argument = va_arg(arguments, void*);
  va_end(arguments);
  return forwardFcntl("fcntl64", fd, command, argument);
}

extern "C" ssize_t pwrite(int fd, const void* buffer, size_t size, off_t offset) {
  return forwardPwrite("pwrite", fd, buffer, size, offset);
}

extern "C" ssize_t pwrite64(int fd, const void* buffer, size_t size, off_t offset) {
  return forwardPwrite("pwrite64", fd, buffer, size, offset);
}

extern "C" int linkat(int fromDirectory, const char* from, int toDirectory, const char* to,
                      int flags) {
  holdIfDue("link");
  using Link = int (*)(int, const char*, int, const char*, int);
  static const Link real = next<Link>("linkat");
  return real(fromDirectory, from, toDirectory, to, flags);
}
