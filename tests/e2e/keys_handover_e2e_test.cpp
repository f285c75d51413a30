// Keys and the terminal at each hand-over: a start without signal handling, a start in the
// background, a suspend with keys typed while the terminal is cooked, and the keys a terminal sends
// in one burst (Alt+key, a cursor key split by a slow line, Ctrl-\).
#include <gtest/gtest.h>
#include <signal.h>
#include <termios.h>

#include <functional>
#include <string>
#include <string_view>

#include "tests/support/program_screen.hpp"
#include "tests/support/pty_session.hpp"
#include "tests/support/temp_dir.hpp"

namespace pk::test {
namespace {

// The program started by a shell command that prepares its limits; the command ends with
// `exec "$0"`, so the pid and the exit status are the program's own.
StartOptions throughShell(const TempDir& dir, const std::string& preparation) {
  StartOptions options = inDirectory(dir);
  options.program = "/bin/bash";
  options.args = {"-c", preparation + "; exec \"$0\"", PACEKEEPER_BINARY};
  return options;
}

// ---------------------------------------------------------------------------------------------
// No signal handling, no terminal.

TEST(KeysHandover, WithoutSignalHandlersTheTerminalIsNotTaken) {
  // Four descriptors: the standard streams and one more (enough to load the program), so the
  // signals' self-pipe cannot be had. Whatever else the tests' runner left open is closed first.
  TempDir dir;
  PtySession s(throughShell(
      dir,
      "for fd in $(ls /proc/$$/fd); do if [ $fd -gt 2 ] && [ -e /proc/$$/fd/$fd ]; then "
      "eval \"exec $fd>&-\"; fi; done; ulimit -n 4"));
  EXPECT_EQ(s.waitExit(), exitedWith(1));
  EXPECT_EQ(s.stderrText(),
            "pacekeeper: cannot install the signal handlers: Too many open files\n");
  EXPECT_TRUE(handedBack(s));
  EXPECT_FALSE(dir.readFile("training.log")) << "the program did not run";
}

}  // namespace
}  // namespace pk::test
