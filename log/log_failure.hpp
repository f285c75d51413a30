// How the log file layer fails: a plain value naming the step that failed and the errno it met,
// which each program puts in its own words.
#pragma once

#include "calendar/day_number.hpp"

namespace pk {

enum class LogStep {
  kOpen,         // opening (or creating) the file; errnoValue says why
  kForeignLink,  // a link planted in a shared directory by someone else, refused
  kNotAFile,     // neither a regular file nor a device: a pipe, a socket
  kRead,         // reading a record, or the file's status
  kWrite,        // writing a record, or locking it for the write
  kShortWrite,   // the file took fewer than 128 bytes: the disk is full
  kSync,         // the record could not be put on the device
  kReplaced,     // the name was pointed at another file after each write
  kIsTheLog,     // an archive that is the log itself (a link or a hard link to it), refused
  kLocked,       // another program kept the record locked until the wait was given up
  kKeptFile,     // an output that would replace a log, one of its archives or a backup, refused
  kOccupied,     // another year's values found in an archive have no free place in their own
};

struct LogFailure {
  LogStep step;
  int errnoValue = 0;  // 0 where no errno belongs to the step
  // The file was being opened again because its name was pointed at a new file.
  bool reopening = false;
  DayNumber day = 0;  // the record being read or written; 0 for an open
  // Not 0: the step failed on the archive of that year, kept beside the log, and nothing was
  // written into the log.
  int archiveYear = 0;
};

[[noreturn]] void throwLogFailure(LogStep step, int errnoValue, DayNumber day = 0);

}  // namespace pk
