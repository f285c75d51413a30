// The record locks' wait, set once by each program.
#include "log/lock_wait.hpp"

namespace pk {

namespace {

constinit LockWait theWait{};

}  // namespace

const LockWait& lockWait() {
  return theWait;
}

void setLockWait(const LockWait& wait) {
  theWait = wait;
}

}  // namespace pk
