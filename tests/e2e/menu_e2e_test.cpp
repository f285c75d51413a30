// The real program in a pseudo-terminal: the full menu as a terminal shows it, answers that
// select nothing and the scroll at the bottom, the editing keys, and every way out handing the
// terminal back as it was.
#include <gtest/gtest.h>
#include <signal.h>

#include <string>

#include "tests/support/program_screen.hpp"
#include "tests/support/pty_session.hpp"

namespace pk::test {
namespace {

using MenuE2e = ProgramAtMenu;

TEST_F(MenuE2e, FullMenuLayoutAndColours) {
  struct Line {
    int row;
    int column;
    std::string_view text;
    int colour;
  } lines[] = {
      {8, 25, kTitle, 10},
      {11, 10, kFunctionsHeading, 2},
      {13, 10, "E - Enter data", 2},
      {14, 10, "Q - Quit the program", 2},
      {15, 10, "M - three week history plot of miles", 2},
      {16, 10, "W - three week history plot of weight", 2},
      {17, 10, "T - three week history plot of time", 2},
      {18, 10, "H - three week history plot of subjective health", 2},
      {20, 1, kMenuPrompt, 2},
  };
  EXPECT_TRUE(session.altScreen());
  for (int row = 1; row <= 25; ++row) {
    SCOPED_TRACE(session.dump());
    const Line* line = nullptr;
    for (const Line& l : lines) {
      if (l.row == row) line = &l;
    }
    std::string expected(80, ' ');
    if (line != nullptr) expected.replace(line->column - 1, line->text.size(), line->text);
    ASSERT_EQ(session.rowText(row), expected) << "row " << row;
    if (line == nullptr) continue;
    for (int column = line->column; column < line->column + int(line->text.size()); ++column) {
      const VtCell cell = session.cell(row, column);
      if (cell.ch == U' ') continue;
      ASSERT_EQ(cell.fg, line->colour) << row << "," << column;
      ASSERT_EQ(cell.bg, 0) << row << "," << column;
      ASSERT_FALSE(cell.blink);
    }
  }
  EXPECT_EQ(session.cell(1, 1).bg, 0);  // blanks are black too
  EXPECT_EQ(session.cell(25, 80).bg, 0);
}

TEST_F(MenuE2e, UnknownAnswersMoveThePromptDownThenScroll) {
  session.typeLine("x");
  ASSERT_TRUE(session.waitFor(menuPrompt(22), kDefaultTimeout, "prompt on row 22"));
  EXPECT_EQ(trimmed(session.rowText(20)), std::string(kMenuPrompt) + "x");
  EXPECT_EQ(trimmed(session.rowText(21)), "");
  session.typeLine("quit");
  ASSERT_TRUE(session.waitFor(menuPrompt(24), kDefaultTimeout, "prompt on row 24"));
  // From the bottom every further answer scrolls rows 1 to 24 up by two.
  session.typeLine("ee");
  ASSERT_TRUE(session.waitFor(
      [](const PtySession& s) {
        return trimmed(s.rowText(22)) == std::string(kMenuPrompt) + "ee" &&
               s.rowText(24).starts_with(kMenuPrompt) && s.cursor() == std::pair{24, 41};
      },
      kDefaultTimeout, "scrolled prompt"));
  EXPECT_EQ(trimmed(session.rowText(6)), std::string(24, ' ') + std::string(kTitle));
  EXPECT_EQ(trimmed(session.rowText(20)), std::string(kMenuPrompt) + "quit");
  EXPECT_EQ(trimmed(session.rowText(25)), "");
  session.typeLine("");  // the empty answer selects nothing too
  ASSERT_TRUE(
      session.waitFor([](const PtySession& s) { return trimmed(s.rowText(4)).ends_with(kTitle); },
                      kDefaultTimeout, "second scroll"));
  quitCleanly(session);
}

TEST_F(MenuE2e, EditingKeysOnTheScreen) {
  session.type("abc");
  session.type(kBackspace);
  session.type(kLeft);
  session.type("x");
  session.type("\x1b[1;5D");  // Ctrl+Left is not Left: ignored
  session.type("\x1bOP");     // F1: ignored
  ASSERT_TRUE(session.waitFor(
      [](const PtySession& s) { return trimmed(s.rowText(20)) == std::string(kMenuPrompt) + "ax"; },
      kDefaultTimeout, "ax typed"));
  EXPECT_EQ(session.cursor(), (std::pair{20, 43}));
  session.type(kEscape);  // a lone Esc: the whole answer erased
  ASSERT_TRUE(session.waitFor(menuPrompt(20), kDefaultTimeout, "answer erased"));
  session.type("  q");
  session.type(kEnter);  // leading blanks are dropped: quits
  expectCleanExit(session);
}

TEST_F(MenuE2e, BreakKeyWhileTypingEndsAtOnce) {
  session.type("ab");
  ASSERT_TRUE(session.waitForText(std::string(kMenuPrompt) + "ab"));
  session.type(kCtrlC);
  expectCleanExit(session);
}

TEST_F(MenuE2e, TerminatingSignalsRestoreTheTerminalAndKeepTheirCause) {
  session.type("ab");
  ASSERT_TRUE(session.waitForText(std::string(kMenuPrompt) + "ab"));
  session.kill(SIGTERM);
  EXPECT_EQ(session.waitExit(), killedBy(SIGTERM));
  EXPECT_TRUE(handedBack(session));
}

TEST(MenuStartE2e, KeysTypedBeforeStartUpReachThePrompt) {
  TempDir dir;
  StartOptions options = inDirectory(dir);
  options.typedAhead = "x\rq\r";  // through the terminal's cooked mode, as a user types them
  PtySession session(options);
  EXPECT_EQ(session.waitExit(), exitedWith(0));
  EXPECT_TRUE(handedBack(session));
}

TEST(MenuStartE2e, InputFromAPipeReadsLinesAsAnswers) {
  TempDir dir;
  StartOptions options = inDirectory(dir);
  options.stdinText = "x\r\nq\n";
  PtySession session(options);
  EXPECT_EQ(session.waitExit(), exitedWith(0));
  EXPECT_EQ(session.stderrText(), "");
  // End of input without a quit ends the program the same way.
  StartOptions endless = inDirectory(dir);
  endless.stdinText = "x\n";
  PtySession second(endless);
  EXPECT_EQ(second.waitExit(), exitedWith(0));
}

}  // namespace
}  // namespace pk::test
