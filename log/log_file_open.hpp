// Opening the log's file by its name, and telling whether the name still points to it.
#pragma once

namespace pk {

// Opens the file `name` points to (from the current directory) for reading and writing, creating
// it empty when it is missing, and returns its descriptor. A symbolic link is followed only where
// the kernel's rule for links in shared directories would follow it: in a sticky directory that
// anyone may write, a link owned neither by this user nor by the directory's owner is refused
// (75). Only a regular file or a device is accepted (75 otherwise). Any other failure raises its
// run-time error at `location`.
int openLogFile(const char* name, int location);

// Whether `name` still points to the file open as `fd`; false also when it cannot be told.
bool namesOpenFile(const char* name, int fd);

}  // namespace pk
