// How long a write waits for a record that another program keeps locked, and what ends the wait
// before the lock is had; and the wait itself, made in the kernel. Each program sets its own: the
// diary's wait ends with the break key or a terminating signal, pklog's after a few seconds.
#pragma once

#include <signal.h>

struct flock;

namespace pk {

struct LockWait {
  // Adds to `set` the signals, blocked in the program, that end the wait: for the wait alone they
  // are let through, then handed back to the program still pending. Null: none (a signal whose
  // default ends the process ends it in the wait as anywhere else).
  void (*endingSignals)(sigset_t* set) = nullptr;
  // Asked before the wait and after an ending signal was handed back: true to give the wait up.
  bool (*givenUp)() = nullptr;
  // The longest wait, in milliseconds, before it is given up; negative: none.
  int limitMs = 5000;
};

// The wait every record lock of the log makes; the default above until a program sets another.
const LockWait& lockWait();
void setLockWait(const LockWait& wait);

enum class LockWaitEnd {
  kTaken,    // the lock is had
  kFailed,   // the lock call failed; errno says why
  kGivenUp,  // the limit passed, or the program gave the wait up
};

// Waits, asleep in the kernel, for the lock `range` of the open file `fd` that another program
// holds, until it is had or the wait is ended as lockWait() says.
LockWaitEnd waitForLock(int fd, struct flock& range);

}  // namespace pk
