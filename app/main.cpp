// Program entry: takes no arguments, runs the program on the terminal, and dies of a terminating
// signal the way it would have, once the terminal is restored.
#include <signal.h>
#include <unistd.h>

#include "app/program.hpp"
#include "console/terminal.hpp"

int main() {
  pk::ProgramResult result;
  {
    pk::Terminal terminal(STDIN_FILENO, STDOUT_FILENO);
    terminal.start();
    result = pk::runProgram(terminal.io(), STDERR_FILENO);
  }
  if (result.signal != 0) {
    signal(result.signal, SIG_DFL);
    raise(result.signal);
  }
  return result.status;
}
