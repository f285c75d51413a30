// The log file's failure table: each errno the log can meet and the run-time error it becomes.
#include "log/log_errors.hpp"

#include <cerrno>

#include "rules/run_time_error.hpp"

namespace pk {

namespace {

struct ErrnoRow {
  int errnoValue;
  int errorNumber;
};

constexpr int kOtherFailure = 51;

// EINTR has no row: every call is repeated when a signal interrupts it.
constexpr ErrnoRow kErrnoRows[] = {
    // The file may not be opened for reading and writing.
    {EACCES, 75},
    {EPERM, 75},    // an immutable or append-only file, or a sealed one
    {EISDIR, 75},   // a directory named training.log
    {ETXTBSY, 75},  // the file is a program that is running
    // The medium is write-protected.
    {EROFS, 70},
#ifdef ENOMEDIUM
    // No medium in the drive: the drive is not ready.
    {ENOMEDIUM, 71},
#endif
    // The directory to create the file in is gone. Only open reports these.
    {ENOENT, 76},
    {ENOTDIR, 76},
    // Too many open files, in this process or in the system.
    {EMFILE, 67},
    {ENFILE, 67},
    {ENOMEM, 7},
    // The record does not fit.
    {ENOSPC, 61},
    {EDQUOT, 61},  // the user's quota is as full as a full disk
    {EFBIG, 61},   // the file size limit: the record cannot be stored, like on a full disk
    // A fault of the medium.
    {EIO, 72},
#ifdef EMEDIUMTYPE
    {EMEDIUMTYPE, 72},  // an unrecognised medium
#endif
    // A fault of the device.
    {ENXIO, 57},  // a device file whose unit is absent
    {ENODEV, 57},
    // Everything else is 51, among them ELOOP (a loop of symbolic links), EBUSY and ENAMETOOLONG
    // (a link whose target is too long). EAGAIN and EOVERFLOW cannot occur: the file is opened
    // blocking and every record position is below 4 MiB.
};

}  // namespace

int logErrorNumber(int errnoValue) {
  for (const ErrnoRow& row : kErrnoRows) {
    if (row.errnoValue == errnoValue) return row.errorNumber;
  }
  return kOtherFailure;
}

void raiseLogError(int errnoValue, int location) {
  raiseRunTimeError(logErrorNumber(errnoValue), location);
}

}  // namespace pk
