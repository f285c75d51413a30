// The system calls pklog's files share: a call made again when a signal interrupts it, a
// directory synced after an entry in it changed, and how a failure names its file.
#pragma once

#include <cerrno>
#include <string>

namespace pk::pklog {

// The call's result, the call made again as long as it fails with EINTR.
template <typename Call>
auto retryInterrupted(Call call) {
  for (;;) {
    const auto result = call();
    if (result != -1 || errno != EINTR) return result;
  }
}

// A file created or renamed in the directory survives a crash only once the directory's entry is
// on the device too. A file system that cannot sync a directory has nothing more to do.
void syncDirectory(const std::string& directory);

// "PATH: message" for the errno value.
std::string systemMessage(const std::string& path, int errnoValue);

// The directory that holds a path: "." for a bare file name.
std::string directoryOf(const std::string& path);

}  // namespace pk::pklog
