// The files the programs make beside the log, the one way they are made: an output (an export, a
// picture) written whole, and a copy of a log (a backup) under a name never taken before. Each is
// written under a temporary name in its directory, synced, then given its name, so that a failure
// leaves no half-written file behind; every name is reached by the log's own walk and link rule.
// Failures are LogFailure values.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include <sys/types.h>

namespace pk {

// What the temporary files' names start with; pklog's check names any that a killed run left.
inline constexpr const char* kTemporaryPrefix = ".pklog-";

// Writes `content` as the whole of the file `path` leads to (a link's target, so that the link
// stays). A file there is replaced, keeping its mode, owner and group; a new one gets the read
// and write bits of the log's mode (or of 0666 without a log) that the umask lets through. A pipe
// or a character device (a named pipe, /dev/null) is written to as it is. Never replaced, by
// LogStep::kKeptFile: the log at `logPath` itself, a file whose name is the log's, an archive's
// or a backup's, and any file whose first records carry a year stamp, which only a log, an
// archive or a backup of one holds.
void writeOutputFile(const char* path, std::string_view content, const char* logPath);

// Copies everything `sourceFd` reads, from its start, to a new file in `directory` with the read
// and write bits of `mode` that the umask lets through, named `stem` + ".log", or `stem` +
// "-2.log" and so on when that name is taken; never replaces a file. Returns the new file's path.
std::string copyToNewFile(int sourceFd, const std::string& directory, const std::string& stem,
                          mode_t mode);

// Whether `path` names the file open as `fd`, links followed as the kernel follows them: only
// looked at, never opened.
bool namesDescriptor(const char* path, int fd);

// Whether anything has the name `path`, a link itself counting.
bool nameExists(const char* path);

// The names in `directory`, "." and ".." left out, or a LogFailure when it cannot be read.
std::vector<std::string> namesIn(const std::string& directory);

// The directory that holds a path: "." for a bare file name.
std::string directoryOf(const std::string& path);

}  // namespace pk
