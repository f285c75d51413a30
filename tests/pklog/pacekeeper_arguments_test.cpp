// The diary's own arguments: --help and --version print and exit 0 without taking the terminal;
// anything else is a one-line usage error with exit status 2.
#include <gtest/gtest.h>

#include "tests/pklog/pklog_run.hpp"
#include "tests/support/program_screen.hpp"
#include "tests/support/pty_session.hpp"
#include "tests/support/temp_dir.hpp"

namespace pk::test {
namespace {

TEST(PacekeeperArguments, HelpAndVersionLeaveTheTerminalAlone) {
  const std::pair<std::string, std::string> cases[] = {
      {"--help", "Usage: pacekeeper [--help | --version]"},
      {"--version", "pacekeeper 1.0"},
  };
  for (const auto& [argument, firstLine] : cases) {
    SCOPED_TRACE(argument);
    PtySession session(PACEKEEPER_BINARY, {argument});
    EXPECT_EQ(session.waitExit(), exitedWith(0));
    EXPECT_EQ(session.rowText(1).rfind(firstLine, 0), 0u) << session.dump();
    EXPECT_TRUE(handedBack(session));
    EXPECT_EQ(session.stderrText(), "");

    // Plain text and nothing else: no control sequence reaches the output.
    const RunResult piped = runProgram(PACEKEEPER_BINARY, {argument});
    EXPECT_EQ(piped.status, 0);
    EXPECT_EQ(piped.out.rfind(firstLine + "\n", 0), 0u);
    EXPECT_EQ(piped.out.find('\x1b'), std::string::npos);
  }
}

TEST(PacekeeperArguments, AnyOtherArgumentIsAUsageError) {
  const std::pair<std::vector<std::string>, std::string> cases[] = {
      {{"-h"}, "\"-h\""},
      {{"training.log"}, "\"training.log\""},
      {{"--help", "extra"}, "\"extra\""},
      {{""}, "\"\""},
  };
  for (const auto& [args, named] : cases) {
    SCOPED_TRACE(::testing::PrintToString(args));
    TempDir dir;
    const RunResult result =
        runProgram(PACEKEEPER_BINARY, args, RunOptions{dir.path(), {}, {}, {}});
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(result.err, "pacekeeper: unknown argument " + named +
                              " (usage: pacekeeper [--help | --version])\n");
    EXPECT_EQ(result.out, "");
    EXPECT_FALSE(dir.readFile("training.log"));  // it never got as far as the log
  }
}

}  // namespace
}  // namespace pk::test
