// pklog's bash completion in a real interactive bash on a pseudo-terminal, Tab pressed as a user
// presses it and the command line read off the screen: a file name with a blank completes as one
// word, a directory's name ends in /.
#include <gtest/gtest.h>

#include <filesystem>

#include "tests/support/pty_session.hpp"
#include "tests/support/temp_dir.hpp"

namespace pk::test {
namespace {

// The screen's first row without its trailing blanks.
std::string firstRow(const PtySession& session) {
  std::string row = session.rowText(1);
  row.erase(row.find_last_not_of(' ') + 1);
  return row;
}

TEST(PklogCompletion, FileNamesInABashAsTyped) {
  if (!std::filesystem::exists("/bin/bash")) GTEST_SKIP() << "no bash to complete in";
  TempDir dir;
  dir.writeFile("my days.csv", "date,miles\n");
  std::filesystem::create_directory(dir.file("data"));
  const std::pair<std::string, std::string> cases[] = {
      {"pklog import my", "$ pklog import my\\ days.csv"},
      {"pklog import da", "$ pklog import data/"},
      {"pklog -f da", "$ pklog -f data/"},
      {"pklog export -o my", "$ pklog export -o my\\ days.csv"},
      {"pklog backup -d ", "$ pklog backup -d data/"},
      {"pklog import --sep", "$ pklog import --separator"},
  };
  // bash writes its prompt and the edited line to standard error, which the harness keeps apart.
  PtySession bash(StartOptions{.program = "/bin/sh",
                               .args = {"-c", "exec /bin/bash --norc --noprofile -i 2>&1"},
                               .workDir = dir.path(),
                               .env = {"TERM=xterm-256color", "LC_ALL=", "LANG=C.UTF-8", "PS1=$ ",
                                       "INPUTRC=/dev/null", "HISTFILE=/dev/null"}});
  ASSERT_TRUE(bash.waitForText("$ "));
  bash.typeLine("source " PKLOG_COMPLETION);
  for (const auto& [typed, line] : cases) {
    SCOPED_TRACE(typed);
    bash.typeLine("clear");
    ASSERT_TRUE(bash.waitFor([](const PtySession& s) { return firstRow(s) == "$"; }))
        << bash.dump();
    bash.type(typed + "\t");
    EXPECT_TRUE(bash.waitFor([&](const PtySession& s) { return firstRow(s) == line; }))
        << bash.dump();
    bash.type("\x15");  // the line given up
  }
  bash.typeLine("exit");
  EXPECT_EQ(bash.waitExit(), exitedWith(0));
}

}  // namespace
}  // namespace pk::test
