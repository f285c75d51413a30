// Opening the log's file by its name, and telling whether the name still points to it.
#pragma once

#include <string>

#include "log/descriptor.hpp"

namespace pk {

enum class LogAccess {
  kRead,   // reading only; a missing file is a failure
  kWrite,  // reading and writing; a missing file is created empty
  kInput,  // a file given to read from: a pipe or a device too, waited for as it comes
};

// Opens the file `name` points to (from the current directory) and returns its descriptor. A
// symbolic link is followed only where the kernel's rule for links in shared directories would
// follow it: in a sticky directory that anyone may write, a link owned neither by this user nor
// by the directory's owner is refused (LogStep::kForeignLink). Only a regular file or a device is
// accepted (LogStep::kNotAFile otherwise). Any other failure is LogStep::kOpen with its errno.
int openLogFile(const char* name, LogAccess access);

// Where `path` leads by the same walk and rule: the directory that holds the file (open as an
// O_PATH descriptor, or none for the current directory) and the file's name in it, a link that
// is the last name followed too. The file itself need not exist; it is not opened.
struct PlacedName {
  Descriptor directory;
  std::string name;
  // The name is the kernel's link to an open pipe or socket, which no path reaches: it is to be
  // opened through the link.
  bool kernelObject = false;
};
PlacedName placeName(const char* path);

// Whether `name` still points to the file open as `fd`; false also when it cannot be told.
bool namesOpenFile(const char* name, int fd);

// Syncs `directory` (opened from `from`) so that an entry just made in it survives a crash. Best
// effort: a file works without it, and a directory that may be written but not read cannot be
// opened for it, nor can one when no descriptor is left.
void syncDirectoryAt(int from, const char* directory);

}  // namespace pk
