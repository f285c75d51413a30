// The tools' command lines, their files read back, and the runs on pipes.
#include "bench/counted_runs.hpp"

#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>

#include "tests/support/pipe_run.hpp"

namespace pk {

namespace {

// Commands are built by wrapping: a program goes behind valgrind or strace, and runCounted puts
// env -i and the fixed variables in front of the whole, so tool and program share one environment.
// countInstructions and countCalls each take a new file in the scratch directory, run the program
// to its end, and only then parse what the tool wrote there. The profile's path links the
// callgrind steps: underCallgrind sends valgrind's messages to that path plus ".messages", where
// instructionsIn looks for an explanation when it finds no count.
std::vector<std::string> withEnvironment(const std::vector<std::string>& command) {
  std::vector<std::string> whole{"/usr/bin/env", "-i"};
  whole.insert(whole.end(), kCountedEnvironment.begin(), kCountedEnvironment.end());
  whole.insert(whole.end(), command.begin(), command.end());
  return whole;
}

// One counter serves both kinds for the life of the process, so a later run does not overwrite an
// earlier one's file: callgrind-1 may be followed by strace-2.
std::string scratchFile(const std::string& scratch, const char* kind) {
  static int made = 0;
  return scratch + "/" + kind + "-" + std::to_string(++made);
}

// Where valgrind and vgdb meet, named to both: each would take it from its own TMPDIR otherwise,
// and the program runs without one.
const std::string kVgdbPrefix = "--vgdb-prefix=/tmp/pacekeeper-vgdb";

}  // namespace

std::string countedTool(const std::string& name) {
  // The order matches PATH in kCountedEnvironment, so the tool found is the one a search inside
  // the run would find first.
  for (const char* directory : {"/usr/bin/", "/bin/"}) {
    const std::string path = directory + name;
    if (access(path.c_str(), X_OK) == 0) return path;
  }
  throw std::runtime_error(name +
                           " is not in /usr/bin or /bin (scripts/ensure-deps bench installs it)");
}

std::vector<std::string> underCallgrind(const std::string& profile,
                                        const std::vector<std::string>& program) {
  std::vector<std::string> command{countedTool("valgrind"),
                                   "-q",
                                   "--tool=callgrind",
                                   "--callgrind-out-file=" + profile,
                                   "--log-file=" + profile + ".messages",
                                   kVgdbPrefix};
  command.insert(command.end(), program.begin(), program.end());
  return command;
}

std::vector<std::string> underStrace(const std::string& log,
                                     const std::vector<std::string>& program) {
  std::vector<std::string> command{countedTool("strace")};
  command.insert(command.end(), kStraceOptions.begin(), kStraceOptions.end());
  // The "--" ends strace's own options; what follows is the program and its arguments, dashes
  // included.
  command.insert(command.end(), {"-o", log, "--"});
  command.insert(command.end(), program.begin(), program.end());
  return command;
}

long long instructionsIn(const std::string& profile) {
  std::ifstream in(profile);
  std::string line;
  while (std::getline(in, line)) {
    // "summary: N" in a whole profile; a dumped part carries "totals: N" alike.
    for (const char* key : {"summary: ", "totals: "}) {
      // rfind from position 0 matches only at the line's start. The first matching line wins:
      // "summary: 28284" returns 28284.
      if (line.rfind(key, 0) == 0) return std::stoll(line.substr(std::string(key).size()));
    }
  }
  // A run without a count is explained by valgrind's own messages; if that file cannot be opened,
  // the text is just empty.
  std::ifstream messages(profile + ".messages");
  const std::string told((std::istreambuf_iterator<char>(messages)),
                         std::istreambuf_iterator<char>());
  throw std::runtime_error("no instruction count in " + profile + ": " + told);
}

std::string whereInstructionsGo(const std::string& profile, int functions) {
  // Exclusive costs rank functions by their own instructions, and a threshold of 100 keeps the
  // tool from cutting the list short, so `functions` sets its length.
  const test::RunResult annotated = test::runProgram(
      countedTool("callgrind_annotate"), {"--inclusive=no", "--threshold=100", profile});
  if (annotated.status != 0)
    throw std::runtime_error("callgrind_annotate " + profile + ": " + annotated.err);
  std::istringstream lines(annotated.out);
  std::string line;
  std::string text;
  int listed = 0;
  while (listed < functions && std::getline(lines, line)) {
    // "  28,284 ( 6.94%)  ???:pk::TerminalView::paint(...) [/path/pacekeeper]"
    const std::size_t open = line.find(" (");
    const std::size_t close = line.find("%)  ");
    // Headings and rules lack the count and share columns and are passed over without using up one
    // of the `functions` places.
    if (open == std::string::npos || close == std::string::npos || close < open) continue;
    const double share = std::atof(line.c_str() + open + 2);
    std::string name = line.substr(close + 4);
    const std::size_t file = name.find(':');
    // The totals row carries 100% and would otherwise head the list.
    if (share >= 100 || file == std::string::npos || name == "PROGRAM TOTALS") continue;
    name = name.substr(file + 1);
    // Cuts the parameter list but steps over the bracket of an anonymous namespace:
    // "pk::(anonymous namespace)::paint(int)" becomes "pk::(anonymous namespace)::paint".
    for (std::size_t at = name.find('('); at != std::string::npos; at = name.find('(', at + 1)) {
      if (at > 0 && name.compare(at, 10, "(anonymous") != 0) {
        name.resize(at);
        break;
      }
    }
    // A name that had no parameter list still carries its object file in square brackets; without
    // one, find gives npos and the name stays whole.
    name = name.substr(0, name.find(" ["));
    std::string count = line.substr(0, open);
    count.erase(0, count.find_first_not_of(' '));
    text += (text.empty() ? "" : ", ") + name + " " + count;
    ++listed;
  }
  return text;
}

void tellCallgrind(pid_t pid, const std::string& command) {
  const test::RunResult told =
      test::runProgram(countedTool("vgdb"), {kVgdbPrefix, "--pid=" + std::to_string(pid), command});
  if (told.status != 0) {
    throw std::runtime_error("vgdb could not tell callgrind to " + command + ": " + told.err +
                             told.out);
  }
}

void runCounted(const std::vector<std::string>& command, const std::string& directory) {
  const std::vector<std::string> whole = withEnvironment(command);
  const test::RunResult run =
      test::runProgram(whole.front(), std::vector<std::string>(whole.begin() + 1, whole.end()),
                       test::RunOptions{directory, std::nullopt, {}, std::nullopt});
  // env is replaced by the command, and valgrind and strace pass on the program's exit status, so
  // a program that fails stops here before its count is read.
  if (run.status != 0) {
    std::string line;
    for (const std::string& part : command)
      line += part + " ";
    throw std::runtime_error(line + "exited with " + std::to_string(run.status) + ": " + run.err);
  }
}

long long countInstructions(const std::vector<std::string>& program, const std::string& directory,
                            const std::string& scratch) {
  const std::string profile = scratchFile(scratch, "callgrind");
  runCounted(underCallgrind(profile, program), directory);
  return instructionsIn(profile);
}

std::vector<SystemCall> countCalls(const std::vector<std::string>& program,
                                   const std::string& directory, const std::string& scratch) {
  const std::string log = scratchFile(scratch, "strace");
  runCounted(underStrace(log, program), directory);
  return readStraceLog(log);
}

}  // namespace pk
