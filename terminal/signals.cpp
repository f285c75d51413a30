// Signal handlers that only record, the self-pipe that wakes the waiting loop, and the crash
// handlers that restore the terminal before the process dies.
#include "terminal/signals.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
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

int gWakeRead = -1;
int gWakeWrite = -1;
int gOutputFd = -1;
int gInputFd = -1;
const char* gRestoreBytes = nullptr;
std::size_t gRestoreLength = 0;
const struct termios* gSavedTermios = nullptr;
bool gInstalled = false;
// Once the handlers are taken away, the signals they took are held, not put back one by one.
bool gHeld = false;

// What the loop acts on: the break key, a suspend, a continue, a resize, and every signal whose
// default ends the process and that can be caught, beside the crash signals below and the two that
// are ignored (SIGPIPE, SIGXFSZ). Those a user or another program sends end the program through
// its end procedure, as SIGTERM does, and it then dies of the signal. The real-time signals
// (SIGRTMIN to SIGRTMAX, known only at run time) are recorded too.
constexpr int kRecordedSignals[] = {
    SIGINT,    SIGTERM, SIGHUP,  SIGQUIT,   SIGTSTP, SIGCONT, SIGWINCH,
    SIGUSR1,   SIGUSR2, SIGALRM, SIGVTALRM, SIGPROF, SIGIO,
#ifdef SIGPWR
    SIGPWR,
#endif
#ifdef SIGSTKFLT
    SIGSTKFLT,
#endif
};
// Signals after which the program's own code may not be trusted to reach its loop again: faults,
// a bad system call, a trap, and the CPU limit (whose hard limit follows as SIGKILL).
constexpr int kCrashSignals[] = {SIGSEGV, SIGBUS, SIGFPE,  SIGILL,
                                 SIGABRT, SIGSYS, SIGTRAP, SIGXCPU};

// Whether the default action of a recorded signal ends the process.
bool endsTheProcess(int signo) {
  return signo != SIGTSTP && signo != SIGCONT && signo != SIGWINCH;
}

// Every signal the recorded handler takes, the real-time ones included.
sigset_t recordedSet() {
  sigset_t set;
  sigemptyset(&set);
  for (int signo : kRecordedSignals)
    sigaddset(&set, signo);
  for (int signo = SIGRTMIN; signo <= SIGRTMAX; ++signo)
    sigaddset(&set, signo);
  return set;
}

void wake() {
  const char byte = 1;
  // The pipe is non-blocking: when it is full the loop is already due to wake.
  [[maybe_unused]] const ssize_t ignored = write(gWakeWrite, &byte, 1);
}

void onRecordedSignal(int signo) {
  const int saved = errno;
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
  wake();
  errno = saved;
}

// How long a crashing process waits for a terminal that takes no output before it dies anyway.
constexpr int kCrashWriteWaitMs = 100;

void onCrashSignal(int signo) {
  // Only async-signal-safe calls: poll, write, tcsetattr, sigaction, raise.
  restoreTerminalNow(true);
  struct sigaction action {};
  action.sa_handler = SIG_DFL;
  sigemptyset(&action.sa_mask);
  sigaction(signo, &action, nullptr);
  raise(signo);
}

bool setHandler(int signo, void (*handler)(int), int flags) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  action.sa_flags = flags;
  return sigaction(signo, &action, nullptr) == 0;
}

}  // namespace

bool installSignalHandlers(int outputFd, std::string_view restoreBytes, int inputFd,
                           const struct termios* savedTermios) {
  if (gInstalled) return true;
  int fds[2];
  if (pipe2(fds, O_NONBLOCK | O_CLOEXEC) != 0) return false;
  gWakeRead = fds[0];
  gWakeWrite = fds[1];
  gOutputFd = outputFd;
  gInputFd = inputFd;
  gRestoreBytes = restoreBytes.data();
  gRestoreLength = restoreBytes.size();
  gSavedTermios = savedTermios;
  gInterrupt = gSuspend = gResumed = gResized = false;
  gTerminate = 0;
  gInstalled = true;
  // SA_RESTART is left out so that a blocking call returns to the loop; the loop also polls the
  // self-pipe, so nothing that arrives just before it blocks is lost.
  bool all = true;
  for (int signo : kRecordedSignals)
    all = all && setHandler(signo, onRecordedSignal, 0);
  // A real-time signal that someone else keeps for itself (valgrind does, for one) refuses a
  // handler with EINVAL: it is not the program's to catch, and its default stays.
  for (int signo = SIGRTMIN; signo <= SIGRTMAX; ++signo)
    all = all && (setHandler(signo, onRecordedSignal, 0) || errno == EINVAL);
  for (int signo : kCrashSignals)
    all = all && setHandler(signo, onCrashSignal, SA_RESETHAND);
  // A terminal that went away must give EPIPE on write, not kill the program halfway.
  all = all && setHandler(SIGPIPE, SIG_IGN, 0);
  // A file size limit gives a failed write (a run-time error), not a killed process.
  all = all && setHandler(SIGXFSZ, SIG_IGN, 0);
  // Let through what a parent (or an earlier run in this process) held: those signals wait for
  // the handlers just installed.
  const sigset_t recorded = recordedSet();
  all = all && sigprocmask(SIG_UNBLOCK, &recorded, nullptr) == 0;
  gHeld = false;
  if (!all) {
    const int saved = errno;
    removeSignalHandlers();
    errno = saved;
  }
  return all;
}

void removeSignalHandlers() {
  if (!gInstalled) return;
  // Held in one call rather than put back to their defaults in some fifty, which every exit paid
  // for: from here such a signal waits, and the way out dies of it (heldEndingSignal). The crash
  // handlers stay: with nothing left to restore they only die of the signal, as the default would.
  const sigset_t recorded = recordedSet();
  gHeld = sigprocmask(SIG_BLOCK, &recorded, nullptr) == 0;
  if (!gHeld) {
    for (int signo : kRecordedSignals)
      setHandler(signo, SIG_DFL, 0);
    for (int signo = SIGRTMIN; signo <= SIGRTMAX; ++signo)
      setHandler(signo, SIG_DFL, 0);
  }
  setHandler(SIGXFSZ, SIG_DFL, 0);
  close(gWakeRead);
  close(gWakeWrite);
  gWakeRead = gWakeWrite = -1;
  gOutputFd = gInputFd = -1;
  gRestoreBytes = nullptr;
  gSavedTermios = nullptr;
  gInstalled = false;
}

void restoreTerminalNow(bool leaveFullScreen) {
  // The poll keeps a stalled terminal from holding a dying process in a blocked write.
  struct pollfd output {
    gOutputFd, POLLOUT, 0
  };
  if (leaveFullScreen && gOutputFd >= 0 && gRestoreBytes != nullptr &&
      poll(&output, 1, kCrashWriteWaitMs) > 0 && (output.revents & POLLOUT) != 0) {
    [[maybe_unused]] const ssize_t ignored = write(gOutputFd, gRestoreBytes, gRestoreLength);
  }
  if (gInputFd >= 0 && gSavedTermios != nullptr) tcsetattr(gInputFd, TCSANOW, gSavedTermios);
}

int signalWakeFd() {
  return gWakeRead;
}

SignalEvents takeSignalEvents() {
  char buffer[64];
  while (gWakeRead >= 0 && read(gWakeRead, buffer, sizeof buffer) > 0) {
  }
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
  if (!gHeld || sigpending(&pending) != 0) return 0;
  for (int signo : kRecordedSignals) {
    if (endsTheProcess(signo) && sigismember(&pending, signo) == 1) return signo;
  }
  for (int signo = SIGRTMIN; signo <= SIGRTMAX; ++signo) {
    if (sigismember(&pending, signo) == 1) return signo;
  }
  return 0;
}

void dieOfSignal(int signo) {
  setHandler(signo, SIG_DFL, 0);
  raise(signo);
  // Held, it is delivered here.
  sigset_t one;
  sigemptyset(&one);
  sigaddset(&one, signo);
  sigprocmask(SIG_UNBLOCK, &one, nullptr);
}

void suspendSelf() {
  setHandler(SIGTSTP, SIG_DFL, 0);
  raise(SIGTSTP);
  // Continued: take SIGTSTP back for the next Ctrl-Z. The SIGCONT that continued the process is
  // answered by the caller; anything else that came meanwhile (a new Ctrl-Z once the handler is
  // back, the break key) stays recorded for the loop.
  setHandler(SIGTSTP, onRecordedSignal, 0);
  gResumed.store(false);
}

}  // namespace pk
