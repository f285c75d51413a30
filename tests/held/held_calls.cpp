// An interposer for a test-only copy of the program (pacekeeper_held, linked with the linker's
// --wrap): it holds the program just after one chosen call until the test lets it go, so that a
// signal or a key can be made to arrive at exactly that point, every time. The installed program
// has none of this; only the copy built here obeys the two variables below.
//
//   PK_HELD_AT   where, and at which occurrence of it: "raw-settings:N" (the Nth time raw input
//                settings are set), "suspend-handler:N" (the Nth time SIGTSTP is blocked: at
//                start-up, then each time the program is continued after a suspend) or
//                "signals-held:N" (held just before the Nth look for a signal still held, which
//                the way out makes once the terminal is handed back). Unset: the copy runs as
//                the program does.
//   PK_HELD_DIR  a directory holding two FIFOs: "held", to which one byte is written once held
//                (the test keeps its read end open), and "go", from which one byte lets it go.
//
// While held the program waits in a read that it repeats when a signal interrupts it, so the
// program's own handlers run and record what arrives, as they would have at that point.
#include <fcntl.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

extern "C" {
int __real_tcsetattr(int fd, int when, const struct termios* settings);
int __wrap_tcsetattr(int fd, int when, const struct termios* settings);
int __real_sigprocmask(int how, const sigset_t* set, sigset_t* old);
int __wrap_sigprocmask(int how, const sigset_t* set, sigset_t* old);
int __real_sigpending(sigset_t* set);
int __wrap_sigpending(sigset_t* set);
}

namespace {

struct HoldPlan {
  std::string point;
  int occurrence = 0;
  std::string dir;
  int seen = 0;
};

HoldPlan readPlan() {
  HoldPlan plan;
  const char* at = std::getenv("PK_HELD_AT");
  const char* dir = std::getenv("PK_HELD_DIR");
  if (at == nullptr || dir == nullptr) return plan;
  const char* colon = std::strchr(at, ':');
  if (colon == nullptr) return plan;
  plan.point.assign(at, colon);
  plan.occurrence = std::atoi(colon + 1);
  plan.dir = dir;
  return plan;
}

HoldPlan& plan() {
  static HoldPlan held = readPlan();
  return held;
}

[[noreturn]] void fail(const char* what) {
  std::fprintf(stderr, "held_calls: %s: %s\n", what, std::strerror(errno));
  _exit(97);
}

void hold() {
  const HoldPlan& p = plan();
  // The read end of "go" first: the test may write as soon as it has heard "held".
  const int go = open((p.dir + "/go").c_str(), O_RDWR | O_CLOEXEC);
  if (go < 0) fail("open go");
  const int held = open((p.dir + "/held").c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
  if (held < 0) fail("open held");
  if (write(held, "h", 1) != 1) fail("write held");
  close(held);
  char byte;
  ssize_t got;
  do {
    got = read(go, &byte, 1);
  } while (got < 0 && errno == EINTR);
  if (got != 1) fail("read go");
  close(go);
}

void reached(const char* point) {
  HoldPlan& p = plan();
  if (p.occurrence <= 0 || p.point != point) return;
  if (++p.seen != p.occurrence) return;
  const int saved = errno;
  hold();
  errno = saved;
}

}  // namespace

int __wrap_tcsetattr(int fd, int when, const struct termios* settings) {
  const int result = __real_tcsetattr(fd, when, settings);
  if (result == 0 && (settings->c_lflag & ICANON) == 0) reached("raw-settings");
  return result;
}

int __wrap_sigprocmask(int how, const sigset_t* set, sigset_t* old) {
  const int result = __real_sigprocmask(how, set, old);
  if (result == 0 && how == SIG_BLOCK && set != nullptr && sigismember(set, SIGTSTP) == 1) {
    reached("suspend-handler");
  }
  return result;
}

int __wrap_sigpending(sigset_t* set) {
  // Before the look, so that a signal sent while held is among what it finds.
  reached("signals-held");
  return __real_sigpending(set);
}
