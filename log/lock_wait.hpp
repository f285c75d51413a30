// How long a write waits for a record that another program keeps locked, and what ends the wait
// before the lock is had. Each program sets its own: the diary's wait ends with the break key or
// a terminating signal, pklog's after a few seconds.
#pragma once

namespace pk {

struct LockWait {
  // Waits up to `ms` milliseconds for a reason to give the wait up: true to give it up. Null:
  // nothing ends the wait but the limit.
  bool (*givenUp)(int ms) = nullptr;
  // The longest wait, in milliseconds, before it is given up; negative: none.
  int limitMs = 5000;
};

// The wait every record lock of the log makes; the default above until a program sets another.
const LockWait& lockWait();
void setLockWait(const LockWait& wait);

}  // namespace pk
