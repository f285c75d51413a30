// Which run-time error a failed system call of the log file becomes.
#pragma once

namespace pk {

// The error number for an errno value of the log's open, read, write or sync calls.
int logErrorNumber(int errnoValue);

// Raises the run-time error that `errnoValue` becomes, at `location`.
[[noreturn]] void raiseLogError(int errnoValue, int location);

}  // namespace pk
