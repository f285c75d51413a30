// Files pklog makes beside the log (exports, backups): written under a temporary name, synced,
// then given their name, so that a failure leaves no half-written file behind.
#pragma once

#include <sys/types.h>

#include <string>

namespace pk::pklog {

// What the temporary files' names start with; `check` names any that a killed pklog left.
inline constexpr const char* kTemporaryPrefix = ".pklog-";

// Writes the content to a new file that then takes the path's name (the name a symbolic link
// points to, so that the link stays; not one another user planted in a shared directory). A file
// of that name is replaced and its mode, owner and group are kept; a new one gets the read and
// write bits of `newMode` (the log's) that the umask lets through. A pipe or a character device
// (/dev/stdout, a named pipe) is written to as it is.
void writeWholeFile(const std::string& path, const std::string& content, mode_t newMode);

// Copies everything the descriptor reads, from its start, to a new file in the directory, its mode
// made from `mode` as a new file's is above, named `stem` + ".log", or `stem` + "-2.log" and so on
// when that name is taken; never replaces a file. Returns the new file's path.
std::string copyToNewFile(int sourceFd, const std::string& directory, const std::string& stem,
                          mode_t mode);

// The directory that holds a path: "." for a bare file name.
std::string directoryOf(const std::string& path);

}  // namespace pk::pklog
