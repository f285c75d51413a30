// The log's failures named after the file, with the system's own text for an errno.
#include "pklog/basics/log_failure_text.hpp"

#include <cerrno>
#include <cstring>

#include "log/archive_name.hpp"
#include "log/lock_wait.hpp"

namespace pk::pklog {

namespace {

// Turns a failure of the log into one line of text that starts with the path of the file
// concerned. logFailureText picks that path, the log's or an archive's, and failureText chooses
// the words by the step that failed. Steps without words of their own end in systemMessage, which
// puts the system's text for the errno after the path.
std::string failureText(const std::string& path, const LogFailure& failure);

}  // namespace

std::string logFailureText(const std::string& path, const LogFailure& failure) {
  // Year 0 means the failure concerns the file at path itself; any other year puts the archive's
  // path in front.
  if (failure.archiveYear == 0) return failureText(path, failure);
  const std::string year = std::to_string(failure.archiveYear);
  return failureText(archivePath(path, failure.archiveYear), failure) + " (the archive of " + year +
         "'s values: nothing was written to " + path + ")";
}

namespace {

std::string failureText(const std::string& path, const LogFailure& failure) {
  const std::string record = "record " + std::to_string(failure.day);
  switch (failure.step) {
    case LogStep::kForeignLink:
      return path + ": a link another user made in a shared directory; not followed";
    case LogStep::kNotAFile:
      return path + ": not a regular file";
    case LogStep::kOpen:
      if (failure.errnoValue == EISDIR) return path + ": is a directory";
      return systemMessage(path, failure.errnoValue);
    case LogStep::kShortWrite:
      return path + ": the disk is full: " + record + " is cut short";
    case LogStep::kReplaced:
      return path + ": replaced by another file after each write; " + record +
             " cannot be said to be stored";
    case LogStep::kIsTheLog:
      return path + ": is the log itself (a link or a hard link to it), not an archive; remove it";
    case LogStep::kLocked:
      // Whole seconds by integer division: a limit of 2500 ms would be told as 2 seconds.
      return path + ": locked by another program (" + record + " still locked after " +
             std::to_string(lockWait().limitMs / 1000) + " seconds)";
    case LogStep::kKeptFile:
      return path + ": is a training log, an archive or a backup of one; write to another file";
    case LogStep::kOccupied:
      return path + ": " + record + " holds other values of its year than another archive " +
             "keeps there; pklog check tells more";
    // Named one by one rather than under a default, so that a compiler's switch warning can point
    // out a step added later.
    case LogStep::kRead:
    case LogStep::kWrite:
    case LogStep::kSync:
      break;
  }
  return systemMessage(path, failure.errnoValue);
}

}  // namespace

std::string systemMessage(const std::string& path, int errnoValue) {
  return path + ": " + std::strerror(errnoValue);
}

}  // namespace pk::pklog
