// pklog's entry point: the command line run with the standard streams, the report through a
// buffer that tells a failed write (and a standard output that was closed) from a written one;
// memory running out is a failure too, wherever it does.
#include <unistd.h>

#include <exception>
#include <iostream>
#include <new>
#include <ostream>

#include "log/standard_streams.hpp"
#include "pklog/cli/command_line.hpp"
#include "pklog/cli/report_stream.hpp"

namespace {

// Written straight to the descriptor: a stream might want memory for it. Whatever was written to
// the log before stays, each record whole.
[[noreturn]] void outOfMemory() {
  constexpr char kMessage[] = "pklog: out of memory; the command was stopped\n";
  if (::write(STDERR_FILENO, kMessage, sizeof kMessage - 1) < 0) ::_exit(1);
  ::_exit(1);
}

// The libraries' own static objects allocate before main, and a destructor or a noexcept call
// cannot pass an exception on: memory running out there reaches terminate, which this handler,
// set before any other static object is made, turns into the same report.
[[noreturn]] void onTerminate() {
  if (const std::exception_ptr current = std::current_exception()) {
    try {
      std::rethrow_exception(current);
    } catch (const std::bad_alloc&) {
      outOfMemory();
    } catch (...) {
    }
  }
  std::abort();
}

struct TerminateHandler {
  TerminateHandler() { std::set_terminate(onTerminate); }
};
__attribute__((init_priority(101))) const TerminateHandler terminateHandler;

}  // namespace

int main(int argc, char** argv) {
  // Before anything is opened: a closed stream's number must not go to the log.
  const int closed = pk::openMissingStandardStreams();
  pk::pklog::ReportBuffer report(STDOUT_FILENO, (closed & 1 << STDOUT_FILENO) != 0);
  std::ostream out(&report);
  try {
    return pk::pklog::runCommandLine(argc, argv, out, std::cerr);
  } catch (const std::bad_alloc&) {
    report.pubsync();
    outOfMemory();
  }
}
