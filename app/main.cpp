// Program entry: takes no arguments, runs the program on the terminal and the real clock and
// system calls, and dies of a terminating signal the way it would have, once the terminal is
// restored.
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "app/program.hpp"
#include "terminal/signals.hpp"
#include "terminal/terminal.hpp"

namespace {

// A standard stream that was closed gets /dev/null, so that no file the program opens later
// takes its number: the log must never become what is read as keys or written as a report.
void openMissingStandardStreams() {
  for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
    if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    const int opened = open("/dev/null", O_RDWR);
    if (opened >= 0 && opened != fd) {
      dup2(opened, fd);
      close(opened);
    }
  }
}

}  // namespace

int main() {
  openMissingStandardStreams();
  pk::ProgramResult result;
  {
    pk::Terminal terminal(STDIN_FILENO, STDOUT_FILENO);
    if (!terminal.start()) {
      // The terminal was not taken: there is nothing to put back.
      const std::string line = "pacekeeper: " + terminal.startFailure() + "\n";
      [[maybe_unused]] const ssize_t ignored = write(STDERR_FILENO, line.data(), line.size());
      return 1;
    }
    pk::Seams seams;
    seams.console = terminal.io();
    result = pk::runProgram(seams, STDERR_FILENO);
  }
  // Also a terminating signal that arrived once the program was already on its way out.
  const int cause = result.signal != 0 ? result.signal : pk::terminationSignal();
  if (cause != 0) {
    signal(cause, SIG_DFL);
    raise(cause);
  }
  return result.status;
}
