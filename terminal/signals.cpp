// The blocked signals read through their signalfd, and the crash handlers that restore the
// terminal before the process dies.
#include "terminal/signals.hpp"

#include <poll.h>
#include <signal.h>
#include <sys/signalfd.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>

#include "console/stop_request.hpp"

namespace pk {

namespace {

std::atomic<bool> gInterrupt{false};
std::atomic<bool> gSuspend{false};
std::atomic<bool> gResumed{false};
std::atomic<bool> gResized{false};
std::atomic<int> gTerminate{0};
static_assert(std::atomic<int>::is_always_lock_free);

// Made once and kept for the life of the process: the signals stay blocked once the handlers are
// taken away, and the way out still reads them.
int gSignalFd = -1;
bool gCrashHandlersSet = false;
std::atomic<int> gOutputFd{-1};
int gInputFd = -1;
const char* gRestoreBytes = nullptr;
std::size_t gRestoreLength = 0;
const struct termios* gSavedTermios = nullptr;
bool gInstalled = false;

// What the program acts on, read through the signalfd: the break key, a suspend, a continue, a
// resize, and every signal whose default ends the process and that can be caught, beside the
// crash signals below and the two whose writes fail instead (SIGPIPE, SIGXFSZ). Those a user or
// another program sends end the program through its end procedure, as SIGTERM does, and it then
// dies of the signal. SIGSYS, SIGTRAP and SIGXCPU are among them: the program's code raises none
// of them itself (a CPU limit comes while it works, and it reads the signal once it waits again,
// well within the second before the hard limit's SIGKILL). The real-time signals (SIGRTMIN to
// SIGRTMAX, known only at run time) are read too.
constexpr int kReadSignals[] = {
    SIGINT,    SIGTERM, SIGHUP,    SIGQUIT, SIGTSTP, SIGCONT, SIGWINCH, SIGUSR1,
    SIGUSR2,   SIGALRM, SIGVTALRM, SIGPROF, SIGIO,   SIGSYS,  SIGTRAP,  SIGXCPU,
#ifdef SIGPWR
    SIGPWR,
#endif
#ifdef SIGSTKFLT
    SIGSTKFLT,
#endif
};
// Blocked and never read: a write they would have stopped fails with EPIPE or EFBIG instead.
constexpr int kFailedWriteSignals[] = {SIGPIPE, SIGXFSZ};
// Signals after which the program's own code may not be trusted to reach its loop again: faults
// and an abort. They cannot wait in a blocked set (the kernel delivers a fault at once), so they
// alone have handlers.
constexpr int kCrashSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};

// Whether the default action of a read signal ends the process.
bool endsTheProcess(int signo) {
  return signo != SIGTSTP && signo != SIGCONT && signo != SIGWINCH;
}

// Every signal the signalfd reads, the real-time ones included.
sigset_t readSet() {
  sigset_t set;
  sigemptyset(&set);
  for (int signo : kReadSignals)
    sigaddset(&set, signo);
  for (int signo = SIGRTMIN; signo <= SIGRTMAX; ++signo)
    sigaddset(&set, signo);
  return set;
}

void record(int signo) {
  switch (signo) {
    case SIGINT:
      stopRequest.store(true);
      gInterrupt.store(true);
      break;
    case SIGTSTP:
      gSuspend.store(true);
      break;
    case SIGCONT:
      gResumed.store(true);
      break;
    case SIGWINCH:
      gResized.store(true);
      break;
    default: {
      int expected = 0;
      gTerminate.compare_exchange_strong(expected, signo);
      break;
    }
  }
}

// Records every signal that waits in the signalfd (non-blocking): one read, unless it came back
// full.
void readSignals() {
  if (gSignalFd < 0) return;
  struct signalfd_siginfo infos[8];
  for (;;) {
    const ssize_t got = read(gSignalFd, infos, sizeof infos);
    if (got <= 0) return;
    const auto count = static_cast<std::size_t>(got) / sizeof infos[0];
    for (std::size_t i = 0; i < count; ++i)
      record(static_cast<int>(infos[i].ssi_signo));
    if (count < sizeof infos / sizeof infos[0]) return;
  }
}

// How long a crashing process waits for a terminal that takes no output before it dies anyway.
constexpr int kCrashWriteWaitMs = 100;

bool setHandler(int signo, void (*handler)(int), int flags) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  action.sa_flags = flags;
  return sigaction(signo, &action, nullptr) == 0;
}

void onCrashSignal(int signo) {
  // Only async-signal-safe calls: poll, write, tcsetattr, sigaction, raise.
  const int saved = errno;
  restoreTerminalNow(true);
  setHandler(signo, SIG_DFL, 0);
  errno = saved;
  raise(signo);
}

}  // namespace

bool installSignalHandlers(int outputFd, std::string_view restoreBytes, int inputFd,
                           const struct termios* savedTermios) {
  if (gInstalled) return true;
  // Blocked before the signalfd is made, so nothing falls between; what a parent held waits in it.
  sigset_t blocked = readSet();
  for (int signo : kFailedWriteSignals)
    sigaddset(&blocked, signo);
  sigset_t before;
  if (sigprocmask(SIG_BLOCK, &blocked, &before) != 0) return false;
  if (gSignalFd < 0) {
    const sigset_t read = readSet();
    gSignalFd = signalfd(-1, &read, SFD_NONBLOCK | SFD_CLOEXEC);
    if (gSignalFd < 0) {
      const int saved = errno;
      sigprocmask(SIG_SETMASK, &before, nullptr);
      errno = saved;
      return false;
    }
  }
  // SA_RESETHAND: a second fault in the handler itself ends the process at once.
  for (int signo : kCrashSignals) {
    if (!gCrashHandlersSet) setHandler(signo, onCrashSignal, SA_RESETHAND);
  }
  gCrashHandlersSet = true;
  gOutputFd = outputFd;
  gInputFd = inputFd;
  gRestoreBytes = restoreBytes.data();
  gRestoreLength = restoreBytes.size();
  gSavedTermios = savedTermios;
  gInterrupt = gSuspend = gResumed = gResized = false;
  gTerminate = 0;
  gInstalled = true;
  return true;
}

void setCrashOutput(int outputFd) {
  if (gInstalled) gOutputFd = outputFd;
}

void removeSignalHandlers() {
  if (!gInstalled) return;
  // The crash handlers stay: with nothing left to restore they only die of the signal, as the
  // default would.
  gOutputFd = -1;
  gInputFd = -1;
  gRestoreBytes = nullptr;
  gSavedTermios = nullptr;
  gInstalled = false;
}

void restoreTerminalNow(bool leaveFullScreen) {
  // The poll keeps a stalled terminal from holding a dying process in a blocked write.
  const int output = gOutputFd.load();
  struct pollfd ready {
    output, POLLOUT, 0
  };
  if (leaveFullScreen && output >= 0 && gRestoreBytes != nullptr &&
      poll(&ready, 1, kCrashWriteWaitMs) > 0 && (ready.revents & POLLOUT) != 0) {
    [[maybe_unused]] const ssize_t ignored = write(output, gRestoreBytes, gRestoreLength);
  }
  if (gInputFd >= 0 && gSavedTermios != nullptr) tcsetattr(gInputFd, TCSANOW, gSavedTermios);
}

int signalWakeFd() {
  return gInstalled ? gSignalFd : -1;
}

bool readSignalsForAWait() {
  readSignals();
  return gInterrupt.load() || gTerminate.load() != 0;
}

void addEndingSignals(sigset_t* set) {
  for (int signo : kReadSignals) {
    if (endsTheProcess(signo)) sigaddset(set, signo);
  }
  for (int signo = SIGRTMIN; signo <= SIGRTMAX; ++signo)
    sigaddset(set, signo);
}

bool signalEventsWaiting() {
  return gInterrupt.load() || gSuspend.load() || gResumed.load() || gResized.load() ||
         gTerminate.load() != 0;
}

SignalEvents takeSignalEvents() {
  readSignals();
  SignalEvents events;
  events.interrupt = gInterrupt.exchange(false);
  events.suspend = gSuspend.exchange(false);
  events.resumed = gResumed.exchange(false);
  events.resized = gResized.exchange(false);
  events.terminate = gTerminate.load();
  return events;
}

int terminationSignal() {
  return gTerminate.load();
}

int heldEndingSignal() {
  sigset_t pending;
  if (gSignalFd < 0 || sigpending(&pending) != 0) return 0;
  for (int signo : kReadSignals) {
    if (endsTheProcess(signo) && sigismember(&pending, signo) == 1) return signo;
  }
  for (int signo = SIGRTMIN; signo <= SIGRTMAX; ++signo) {
    if (sigismember(&pending, signo) == 1) return signo;
  }
  return 0;
}

void dieOfSignal(int signo) {
  // Its disposition as the program found it may be to ignore it.
  setHandler(signo, SIG_DFL, 0);
  raise(signo);
  // Blocked, it is delivered here.
  sigset_t one;
  sigemptyset(&one);
  sigaddset(&one, signo);
  sigprocmask(SIG_UNBLOCK, &one, nullptr);
}

void suspendSelf() {
  // SIGTSTP waits, blocked, until it is let through alone: the stop comes then, by its default.
  setHandler(SIGTSTP, SIG_DFL, 0);
  raise(SIGTSTP);
  sigset_t one;
  sigemptyset(&one);
  sigaddset(&one, SIGTSTP);
  sigprocmask(SIG_UNBLOCK, &one, nullptr);
  // Continued: SIGTSTP is blocked again for the next Ctrl-Z. The SIGCONT that continued the
  // process is answered by the caller; anything else that came meanwhile (a new suspend, the
  // break key) stays recorded for the loop.
  sigprocmask(SIG_BLOCK, &one, nullptr);
  readSignals();
  gResumed.store(false);
}

}  // namespace pk
