// How a pklog command fails: one line of text for stderr and the exit status that goes with it.
#pragma once

#include <string>

namespace pk::pklog {

inline constexpr int kDataStatus = 1;      // the log, a file or the system let the command down
inline constexpr int kUsageStatus = 2;     // the command line asked for something impossible
inline constexpr int kConflictStatus = 3;  // an import done but for the conflicts it reported

struct PklogError {
  int status;
  std::string message;  // without the "pklog: " in front and without a line end
};

[[noreturn]] inline void dataError(std::string message) {
  throw PklogError{kDataStatus, std::move(message)};
}
[[noreturn]] inline void usageError(std::string message) {
  throw PklogError{kUsageStatus, std::move(message)};
}

}  // namespace pk::pklog
