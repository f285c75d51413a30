// A program run with its standard streams on pipes: the input given then its end (at once without
// any), output and error captured apart, the exit status reaped. For programs that work without a
// terminal (pklog, the diary's --help and --version); the screen's tests use PtySession.
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>
#include <vector>

namespace pk::test {

struct RunResult {
  int status = -1;  // the exit status; -1 if it did not exit
  std::string out;
  std::string err;
  long peakKilobytes = 0;  // the most memory it held at once (its maximum resident set)
  int signal = 0;          // the signal it died of, if any
};

struct RunOptions {
  std::string directory;                 // where it runs
  std::optional<std::string> input;      // standard input; none: its end at once
  std::vector<std::string> environment;  // added, "NAME=value" each
  std::optional<uid_t> user;             // run as this user (and its group number) when root
};

// Forks the program with the arguments; standard input, output and error are pipes. Returns the
// child's pid and the parent's ends.
struct Started {
  pid_t pid;
  int in;
  int out;
  int err;
};

Started startProgram(const std::string& program, const std::vector<std::string>& args,
                     const RunOptions& options);

// Feeds the input, reads both outputs to their end, and reaps the program.
RunResult finishProgram(const Started& started, const std::optional<std::string>& input);

// A command name looked up in PATH as a shell would; the name itself when PATH does not hold it.
std::string findInPath(const std::string& name);

// startProgram, then finishProgram with the options' input.
RunResult runProgram(const std::string& program, const std::vector<std::string>& args,
                     const RunOptions& options = {});

}  // namespace pk::test
