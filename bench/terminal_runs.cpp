// The bench's terminal settings and steps on the test kit's harness.
#include "bench/terminal_runs.hpp"

#include <termios.h>

#include <exception>

namespace pk {

test::StartOptions terminalRun(const std::string& path, const std::vector<std::string>& arguments,
                               const std::string& directory, std::string_view typedAhead,
                               bool screen) {
  struct termios settings = test::rawTermios();
  // Ctrl-C stays a signal, as with every terminal the program meets.
  settings.c_lflag |= ISIG;
  test::StartOptions options{.program = path,
                             .args = arguments,
                             .workDir = directory,
                             .env = {"TERM=xterm-256color", "LANG=C.UTF-8", "PATH=/usr/bin:/bin"},
                             .typedAhead = std::string(typedAhead),
                             .initialTermios = settings};
  // The child sees just the variables listed above, so a run does not vary with the environment
  // the bench was started in.
  options.inheritEnvironment = false;
  options.screen = screen;
  return options;
}

bool quietStep(test::PtySession& session, std::string_view keys, std::chrono::milliseconds quiet,
               std::string& output) {
  // The session's output keeps growing from step to step, so its length is taken before the keys
  // go out and this step's share is cut from there.
  const std::size_t before = session.output().size();
  session.type(keys);
  // Quiet alone is not enough, because a program that has ended is quiet too; hence the check
  // after the wait that it still runs.
  const bool settled = session.settle(quiet) && session.running();
  output = session.output().substr(before);
  return settled && !output.empty();
}

bool readExactly(test::PtySession& session, std::size_t before, std::size_t count,
                 std::chrono::milliseconds timeout) {
  const std::size_t total = before + count;
  // The wait ends at the total or beyond it, since more bytes than expected may come at once; the
  // exact length is tested afterwards. With `before` 2000 and `count` 100, 2100 bytes pass and
  // 2130 fail.
  const bool arrived = session.waitFor(
      [total](const test::PtySession& s) { return s.output().size() >= total; }, timeout);
  return arrived && session.output().size() == total && session.running();
}

bool quit(test::PtySession& session, std::string& output) {
  const std::size_t before = session.output().size();
  session.typeLine("q");
  const bool exited = session.waitExit() == test::exitedWith(0);
  output = session.output().substr(before);
  return exited;
}

double timedRun(const std::string& path, const std::vector<std::string>& arguments,
                std::string_view typedAhead, const std::string& directory, std::string& output) {
  try {
    test::StartOptions options = terminalRun(path, arguments, directory, typedAhead);
    // Without copying the bench's memory: what the bench holds is no part of a start-up.
    options.spawn = true;
    test::PtySession session(options);
    const bool exited = session.waitExit() == test::exitedWith(0);
    // Set before the checks, so that a run with a bad exit status still hands back what it sent.
    output = session.output();
    if (!exited || output.empty()) return -1;
    return std::chrono::duration<double>(session.exitTime() - session.startTime()).count();
  } catch (const std::exception&) {
    // An exception from the session counts as a failed run; `output` may then still hold what the
    // caller passed in.
    return -1;
  }
}

}  // namespace pk
