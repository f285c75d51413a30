// The record locks' wait, set once by each program, and made with F_OFD_SETLKW: asleep in the
// kernel until the lock is let go, woken by nothing else. What ends it sooner is a signal, and the
// program keeps its ending signals blocked (read where it waits), which a blocked lock call never
// sees. So for the wait alone they, and the limit's timer signal, are let through to a handler
// that jumps back to a point taken before they were: one that comes before the call begins is
// delivered as soon as it is unblocked and jumps as well, so none is lost between the unblock and
// the call. Back at the point, with the mask as it was there, the signal is raised again, to wait
// blocked for the program's own reading, or, in a program that does not block it, to act by its
// own disposition once the wait's mask is put back. The handler interrupts only the lock call and
// its wrapper, which hold no lock and no memory.
#include "log/lock_wait.hpp"

#include <fcntl.h>
#include <setjmp.h>
#include <sys/time.h>
#include <time.h>

#include <cerrno>
#include <optional>

#include "log/system_calls.hpp"

namespace pk {

namespace {

constinit LockWait theWait{};

sigjmp_buf gJump;
volatile sig_atomic_t gCaught = 0;    // the signal that ended the lock call
volatile sig_atomic_t gTimedOut = 0;  // it was the limit's timer

// The limit's timer is an interval timer: the kernel sends its SIGALRM as SI_KERNEL, which no other
// process can send, so a SIGALRM from elsewhere is handed back as any other signal.
bool fromTheTimer(int signo, const siginfo_t& info) {
  return signo == SIGALRM && info.si_code == SI_KERNEL;
}

void onEndingSignal(int signo, siginfo_t* info, void*) {
  gCaught = signo;
  gTimedOut = fromTheTimer(signo, *info);
  siglongjmp(gJump, 1);
}

// One lock call with `caught` let through: 0 with the lock, -1 with errno, or the signal that
// ended it. Apart, so that nothing of the caller's changes between the jump point and the jump.
int lockUntilSignal(int fd, struct flock* range, const sigset_t* caught) {
  if (sigsetjmp(gJump, 1) != 0) return gCaught;  // the mask as at sigsetjmp: `caught` blocked
  pthread_sigmask(SIG_UNBLOCK, caught, nullptr);
  const int result = systemCalls().lock(fd, F_OFD_SETLKW, range);
  const int error = errno;
  pthread_sigmask(SIG_BLOCK, caught, nullptr);
  errno = error;
  return result;
}

// The handler on `caught`, blocked, for as long as it lives; then the dispositions and the mask it
// found.
class WaitSignals {
 public:
  explicit WaitSignals(const sigset_t& caught) : caught_(caught) {
    pthread_sigmask(SIG_BLOCK, &caught_, &mask_);
    struct sigaction action {};
    action.sa_sigaction = onEndingSignal;
    action.sa_mask = caught_;  // one at a time: another that comes waits, blocked
    action.sa_flags = SA_SIGINFO;
    // One that may not be caught (a signal a debugger keeps for itself) keeps its disposition.
    sigemptyset(&handled_);
    for (int signo = 1; signo < NSIG; ++signo) {
      if (sigismember(&caught_, signo) == 1 && sigaction(signo, &action, &before_[signo]) == 0) {
        sigaddset(&handled_, signo);
      }
    }
  }
  ~WaitSignals() {
    for (int signo = 1; signo < NSIG; ++signo) {
      if (sigismember(&handled_, signo) == 1) sigaction(signo, &before_[signo], nullptr);
    }
    pthread_sigmask(SIG_SETMASK, &mask_, nullptr);
  }
  WaitSignals(const WaitSignals&) = delete;
  WaitSignals& operator=(const WaitSignals&) = delete;

 private:
  sigset_t caught_;
  sigset_t mask_;
  sigset_t handled_;
  struct sigaction before_[NSIG] {};
};

// The limit's one-shot timer, armed for `ms` while it lives. Its signal, should it have come after
// the wait ended otherwise, is taken before the mask is put back, lest it end a program that does
// not catch SIGALRM.
class LimitTimer {
 public:
  explicit LimitTimer(long ms) {
    struct itimerval once {};
    once.it_value.tv_sec = ms / 1000;
    once.it_value.tv_usec = static_cast<suseconds_t>(ms % 1000 * 1000);
    setitimer(ITIMER_REAL, &once, nullptr);
  }
  ~LimitTimer() {
    const struct itimerval off {};
    setitimer(ITIMER_REAL, &off, nullptr);
    sigset_t alarm;
    sigemptyset(&alarm);
    sigaddset(&alarm, SIGALRM);
    const struct timespec now {};
    siginfo_t info{};
    if (sigtimedwait(&alarm, &info, &now) == SIGALRM && !fromTheTimer(SIGALRM, info)) {
      raise(SIGALRM);
    }
  }
  LimitTimer(const LimitTimer&) = delete;
  LimitTimer& operator=(const LimitTimer&) = delete;
};

long millisecondsSince(const struct timespec& start) {
  struct timespec now {};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return (now.tv_sec - start.tv_sec) * 1000 + (now.tv_nsec - start.tv_nsec) / 1'000'000;
}

}  // namespace

const LockWait& lockWait() {
  return theWait;
}

void setLockWait(const LockWait& wait) {
  theWait = wait;
}

LockWaitEnd waitForLock(int fd, struct flock& range) {
  const LockWait& wait = theWait;
  const SystemCalls& sys = systemCalls();
  sigset_t caught;
  sigemptyset(&caught);
  if (wait.endingSignals != nullptr) wait.endingSignals(&caught);
  const bool limited = wait.limitMs >= 0;
  if (limited) sigaddset(&caught, SIGALRM);
  if (!limited && sigisemptyset(&caught) == 1) {
    const int result = retryInterrupted([&] { return sys.lock(fd, F_OFD_SETLKW, &range); });
    return result == 0 ? LockWaitEnd::kTaken : LockWaitEnd::kFailed;
  }
  struct timespec start {};
  clock_gettime(CLOCK_MONOTONIC, &start);
  // Again after a signal handed back that neither ended the program nor gave the wait up.
  for (;;) {
    if (wait.givenUp != nullptr && wait.givenUp()) return LockWaitEnd::kGivenUp;
    const long left = limited ? wait.limitMs - millisecondsSince(start) : 0;
    if (limited && left <= 0) return LockWaitEnd::kGivenUp;
    int result = 0;
    int error = 0;
    bool timedOut = false;
    {
      const WaitSignals signals(caught);
      {
        std::optional<LimitTimer> timer;
        if (limited) timer.emplace(left);
        do {
          result = lockUntilSignal(fd, &range, &caught);
        } while (result == -1 && errno == EINTR);
        error = errno;
      }
      if (result > 0) {
        timedOut = gTimedOut != 0;
        // The lock may have come just before the signal did: then the wait is over all the same.
        const bool had = retryInterrupted([&] { return sys.lock(fd, F_OFD_SETLK, &range); }) == 0;
        if (!timedOut) raise(result);
        if (had) return LockWaitEnd::kTaken;
      }
    }
    if (result == 0) return LockWaitEnd::kTaken;
    if (result < 0) {
      errno = error;
      return LockWaitEnd::kFailed;
    }
    if (timedOut) return LockWaitEnd::kGivenUp;
  }
}

}  // namespace pk
