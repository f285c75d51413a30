// A program run on a fresh 80 x 25 pseudo-terminal, as a user's terminal would run it: TERM
// xterm-256color, a UTF-8 locale, raw input with the signal keys kept, keys typed ahead or typed
// while it runs, and all of its output read back.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <string>
#include <string_view>
#include <vector>

namespace pk {

struct PtyChild {
  int master = -1;
  pid_t pid = -1;
  std::chrono::steady_clock::time_point started;  // just before the fork
};

// Queues `typedAhead` as input before the program starts, then starts `path` with `arguments`
// in `directory`. A child with pid -1 did not start.
PtyChild startInPty(const std::string& path, const std::vector<std::string>& arguments,
                    std::string_view typedAhead, const std::string& directory);

// Waits up to `timeoutMs` for output and appends one read of it: the bytes read, 0 when nothing
// came, -1 once the child's side is closed.
int readOnce(PtyChild& child, std::string& output, int timeoutMs);
// Appends output until `timeoutMs` pass in quiet; false once the child's side is closed.
bool readOutput(PtyChild& child, std::string& output, int timeoutMs);
bool typeKeys(PtyChild& child, std::string_view keys);

// Reads everything up to the child's end and reaps it; its exit status, -1 if it did not exit.
int finishChild(PtyChild& child, std::string& output);

// One whole run, start to exit, in seconds of wall time; -1 if it failed or sent nothing.
double timedRun(const std::string& path, const std::vector<std::string>& arguments,
                std::string_view typedAhead, const std::string& directory, std::string& output);

}  // namespace pk
