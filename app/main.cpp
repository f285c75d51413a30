// Program entry: runs the program on the terminal and the real clock and system calls, and dies
// of a terminating signal the way it would have, once the terminal is restored. Its only
// arguments, --help and --version, print and exit without taking the terminal; any other is a
// usage error. A terminal that refuses its output and memory that runs out end it with a message
// and exit status 1.
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>
#include <optional>
#include <string>

#include "app/out_of_memory.hpp"
#include "app/program.hpp"
#include "log/lock_wait.hpp"
#include "log/standard_streams.hpp"
#include "terminal/signals.hpp"
#include "terminal/terminal.hpp"

namespace {

#ifndef PACEKEEPER_VERSION
#define PACEKEEPER_VERSION "1.0"
#endif

// The answer to the arguments: an exit status, having printed what they ask for. Only one
// argument is ever taken.
int answerArguments(int argc, char** argv) {
  const char* argument = argv[1];
  if (argc > 2) {
    const bool known =
        std::strcmp(argument, "--help") == 0 || std::strcmp(argument, "--version") == 0;
    argument = known ? argv[2] : argument;
  } else if (std::strcmp(argument, "--help") == 0) {
    std::fputs(
        "Usage: pacekeeper [--help | --version]\n"
        "A full-screen training diary: records miles, time, feel and weight for a day in\n"
        "training.log in the current directory and charts three weeks of any of them.\n"
        "It takes no other arguments; pklog works with the same log on the command line.\n",
        stdout);
    return std::fflush(stdout) == 0 ? 0 : 1;
  } else if (std::strcmp(argument, "--version") == 0) {
    std::fputs("pacekeeper " PACEKEEPER_VERSION "\n", stdout);
    return std::fflush(stdout) == 0 ? 0 : 1;
  }
  std::fprintf(stderr,
               "pacekeeper: unknown argument \"%s\" (usage: pacekeeper [--help | --version])\n",
               argument);
  return 2;
}

// In static storage, not on the stack: its renderer's views are large, and pages of them that a
// run never uses are then never touched.
std::optional<pk::Terminal> theTerminal;
const pk::Terminal* runningTerminal = nullptr;

// Called when an allocation fails, instead of throwing: the terminal back as it was, the report of
// error 7, and the end, with nothing allocated on the way. Every record was synced when written.
void endOutOfMemory() {
  pk::restoreTerminalNow(runningTerminal != nullptr && runningTerminal->fullScreenShown());
  const std::string_view report = pk::kOutOfMemoryReport;
  [[maybe_unused]] ssize_t ignored = write(STDERR_FILENO, report.data(), report.size());
  ignored = write(STDERR_FILENO, "\n", 1);
  _exit(pk::kStatusRunTimeError);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1) return answerArguments(argc, argv);
  std::set_new_handler(endOutOfMemory);
  pk::openMissingStandardStreams();
  pk::ProgramResult result;
  int outputFailure = 0;
  {
    pk::Terminal& terminal = theTerminal.emplace(STDIN_FILENO, STDOUT_FILENO);
    runningTerminal = &terminal;
    if (!terminal.start()) {
      // The terminal was not taken: there is nothing to put back.
      const std::string line = "pacekeeper: " + terminal.startFailure() + "\n";
      [[maybe_unused]] const ssize_t ignored = write(STDERR_FILENO, line.data(), line.size());
      runningTerminal = nullptr;
      theTerminal.reset();
      return 1;
    }
    // A wait for another program's lock ends as the program does anywhere else: with the break
    // key or a terminating signal, for as long as neither comes.
    pk::setLockWait({&pk::addEndingSignals, &pk::readSignalsForAWait, -1});
    pk::Seams seams;
    seams.console = terminal.io();
    result = pk::runProgram(seams, STDERR_FILENO);
    outputFailure = terminal.outputFailure();
    runningTerminal = nullptr;
    // Everything put back before the report and the signal below.
    theTerminal.reset();
  }
  // A program that cannot show its screen must not end as if all went well.
  if (outputFailure != 0) {
    dprintf(STDERR_FILENO, "pacekeeper: cannot write to the terminal: %s\n",
            std::strerror(outputFailure));
    result.status = pk::kStatusRunTimeError;
  }
  // Also a terminating signal that arrived once the program was already on its way out.
  int cause = result.signal != 0 ? result.signal : pk::terminationSignal();
  if (cause == 0) cause = pk::heldEndingSignal();
  if (cause != 0) pk::dieOfSignal(cause);
  return result.status;
}
