// The system calls of one run as `strace -f -qq -y -s 64 -o FILE` writes them, read back: each
// call's name, its arguments split at the top level, the file its descriptor names and its
// result. The counted bench tallies them by name and picks out stretches of a run.
#pragma once

#include <cstddef>
#include <map>
#include <string>
#include <vector>

namespace pk {

// The options strace is run with for a log this reader takes.
inline const std::vector<std::string> kStraceOptions{"-f", "-qq", "-y", "-s", "64"};

struct SystemCall {
  std::string name;
  std::vector<std::string> arguments;  // as strace shows them, the first one's <path> removed
  std::string path;                    // the file the first argument's descriptor names, or ""
  long long result = -1;               // -1 also when strace shows none ("?")
  std::string resultPath;              // the file a descriptor returned names, or ""
  // The bytes of the second argument when it is a string, strace's escapes undone (cut at 64).
  std::string text() const;
  // The argument at `index` as a number, or -1.
  long long number(std::size_t index) const;
};

// Throws std::runtime_error when the file cannot be read. Lines that are no call (signals, exits)
// are left out; a call strace split over two lines is one.
std::vector<SystemCall> readStraceLog(const std::string& file);

// How many calls of each name.
std::map<std::string, int> byName(const std::vector<SystemCall>& calls, std::size_t from = 0,
                                  std::size_t to = static_cast<std::size_t>(-1));
// "rt_sigaction 57, ioctl 12, ...": the names by count, most first.
std::string byNameText(const std::map<std::string, int>& counts);

bool isRead(const SystemCall& call);   // read, pread64 and their vector forms
bool isWrite(const SystemCall& call);  // write, pwrite64 and their vector forms
bool isSync(const SystemCall& call);   // fsync, fdatasync, sync_file_range
// A call whose descriptor is a terminal.
bool onTerminal(const SystemCall& call);

}  // namespace pk
