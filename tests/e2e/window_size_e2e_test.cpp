// The real program in windows of the sizes users open: a whole run on 80 x 24, the notice on
// anything smaller and the start once the window has grown, and the cursor seen at every prompt
// whatever the terminal's description says of its colour.
#include <gtest/gtest.h>

#include <signal.h>

#include <string>
#include <vector>

#include "tests/support/log_bytes.hpp"
#include "tests/support/program_screen.hpp"
#include "tests/support/pty_session.hpp"

namespace pk::test {
namespace {

// The program in `dir` on a window of this size and description; never inside tmux unless said.
StartOptions inWindow(const TempDir& dir, int rows, int cols,
                      const std::string& term = "xterm-256color", const std::string& tmux = "") {
  StartOptions options = inDirectory(dir);
  options.env = {"TERM=" + term, "LC_ALL=", "LC_CTYPE=", "LANG=C.UTF-8", "TMUX=" + tmux};
  options.rows = rows;
  options.cols = cols;
  return options;
}

std::vector<std::string> rowsOf(const PtySession& s, int last) {
  std::vector<std::string> rows;
  for (int row = 1; row <= last; ++row)
    rows.push_back(s.rowText(row));
  return rows;
}

// Three weeks of miles up to 21 January, so that a chart has bars.
std::string threeWeeks() {
  std::vector<LogFields> days;
  for (int day = 1; day <= 21; ++day)
    days.push_back({day * 3, 150, 30, 5});
  return logOf(days);
}

// A chart of the log's three weeks, with the screen it leaves before its key.
std::vector<std::string> chartRows(int rows) {
  TempDir dir;
  dir.writeFile(kLogName, threeWeeks());
  PtySession s(inWindow(dir, rows, 80));
  EXPECT_TRUE(s.waitFor(menuPrompt(20), kDefaultTimeout, "menu"));
  s.typeLine("m");
  s.typeLine("1/21");
  EXPECT_TRUE(s.waitFor(
      [](const PtySession& p) {
        return p.findText("└") == std::pair{23, 11};
      },
      kDefaultTimeout, "chart"));
  EXPECT_TRUE(s.settle());
  std::vector<std::string> shown = rowsOf(s, rows);
  s.type(" ");
  EXPECT_TRUE(s.waitFor(fullMenu(), kDefaultTimeout, "menu again"));
  quitCleanly(s);
  return shown;
}

// On 80 x 24 every screen is the 80 x 25 one without its row 25: the menu, a whole entry, a
// chart (whose axis title is the only text on row 25) and the error report.
TEST(Window80x24, AWholeRunShowsEveryScreenButTheChartsAxisTitle) {
  TempDir dir;
  PtySession s(inWindow(dir, 24, 80));
  ASSERT_TRUE(s.waitFor(fullMenu(), kDefaultTimeout, "menu"));
  ASSERT_TRUE(enterDay(s, {"1/5", "7", "56", "8", "150"}));
  EXPECT_TRUE(s.screenContains(kFunctions[5]));
  EXPECT_TRUE(logIs(dir.readFile(kLogName), withDiaryEntry("", 5, {7, 150, 56, 8})));
  quitCleanly(s);

  const std::vector<std::string> tall = chartRows(25);
  const std::vector<std::string> low = chartRows(24);
  ASSERT_EQ(tall.size(), 25u);
  ASSERT_EQ(low.size(), 24u);
  EXPECT_NE(tall[24].find(kChartAxis), std::string::npos);
  for (std::size_t row = 0; row < 24; ++row)
    EXPECT_EQ(low[row], tall[row]) << "row " << row + 1;

  // Unknown answers scroll the menu to the bottom row, where the report then comes; without an
  // alternate screen it is still there once the program has ended.
  TempDir other;
  StartOptions options = inWindow(other, 24, 80);
  options.terminal.alternateScreen = false;
  PtySession e(options);
  ASSERT_TRUE(e.waitFor([](const PtySession& p) { return rowShows(p, 20, kMenuPrompt); },
                        kDefaultTimeout, "menu"));
  for (int i = 0; i < 3; ++i)
    e.typeLine("x");
  ASSERT_TRUE(answerDialogue(e, "e", {"3/15", "40000"}));
  EXPECT_EQ(e.waitExit(), exitedWith(1));
  EXPECT_EQ(e.stderrText(), "Error 6  at pgm-ctr: 201 \n");
  const auto report = e.findText("Error 6  at pgm-ctr: 201 ");
  ASSERT_TRUE(report.has_value()) << e.dump();
  EXPECT_NE(e.findText("How many miles? 40000"), std::nullopt) << e.dump();
  EXPECT_TRUE(handedBack(e));
}

// The notice's lines joined: the words as they were written, none cut.
std::string noticeText(const PtySession& s) {
  std::string all;
  for (int row = 1; row <= s.rows(); ++row) {
    const std::string line = trimmed(s.rowText(row));
    if (line.empty()) continue;
    if (!all.empty()) all += ' ';
    all += line;
  }
  return all;
}

TEST(WindowTooSmall, TheNoticeSaysWhatIsNeededHowToGetItAndHowToLeave) {
  struct Case {
    int rows, cols;
    const char* tmux;
    const char* text;
  };
  const Case cases[] = {
      {25, 79, "",
       "pacekeeper needs a window of 80 x 24: make it 1 column wider. Q then Enter at the menu, "
       "or Ctrl-C, leaves."},
      {23, 80, "/tmp/tmux-0/default,1,0",
       "pacekeeper needs a window of 80 x 24: make it 1 row taller. In tmux the status line takes "
       "a row. Q then Enter at the menu, or Ctrl-C, leaves."},
      {23, 80, "",
       "pacekeeper needs a window of 80 x 24: make it 1 row taller. Q then Enter at the menu, or "
       "Ctrl-C, leaves."},
      {10, 20, "/tmp/tmux-0/default,1,0",
       "pacekeeper needs a window of 80 x 24: make it 60 columns wider and 14 rows taller. In "
       "tmux the status line takes a row. Q then Enter at the menu, or Ctrl-C, leaves."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.cols) + " x " + std::to_string(c.rows));
    TempDir dir;
    PtySession s(inWindow(dir, c.rows, c.cols, "xterm-256color", c.tmux));
    ASSERT_TRUE(s.waitFor([&](const PtySession& p) { return noticeText(p) == c.text; },
                          kDefaultTimeout, c.text));
    // The lines joined give the words whole: none was cut by the terminal's wrap.
    EXPECT_FALSE(s.cursorVisible());
    // Q then Enter leaves, as at the menu it stands for.
    s.typeLine("q");
    expectCleanExit(s);
  }
}

// Without an alternate screen (GNU screen's default, the Linux console) the quit at the notice
// clears it, as the quit clears its screen, and leaves the cursor at the top for the shell.
TEST(WindowTooSmall, QuitAtTheNoticeWithoutAnAlternateScreenClearsIt) {
  for (const char* term : {"screen", "linux"}) {
    SCOPED_TRACE(term);
    TempDir dir;
    StartOptions options = inWindow(dir, 20, 80, term);
    options.terminal.alternateScreen = false;
    options.terminal.backgroundErase = std::string_view(term) != "screen";
    PtySession s(options);
    ASSERT_TRUE(s.waitFor([](const PtySession& p) { return p.screenContains("Ctrl-C"); },
                          kDefaultTimeout, "notice"));
    s.typeLine("q");
    expectCleanExit(s);
    for (int row = 1; row <= s.rows(); ++row)
      EXPECT_EQ(trimmed(s.rowText(row)), "") << s.dump();
    EXPECT_EQ(s.cursor(), (std::pair{1, 1}));
  }
}

TEST(WindowTooSmall, CtrlCLeavesAndAWindowThatGrowsStartsTheProgram) {
  {
    TempDir dir;
    PtySession s(inWindow(dir, 25, 79));
    ASSERT_TRUE(s.waitFor([](const PtySession& p) { return p.screenContains("Ctrl-C"); },
                          kDefaultTimeout, "notice"));
    s.type(kCtrlC);
    EXPECT_EQ(s.waitExit(), exitedWith(0));
    EXPECT_TRUE(handedBack(s));
  }
  TempDir dir;
  PtySession s(inWindow(dir, 10, 20));
  ASSERT_TRUE(s.waitFor([](const PtySession& p) { return p.screenContains("Ctrl-C"); },
                        kDefaultTimeout, "notice"));
  s.resize(23, 80);
  ASSERT_TRUE(s.waitFor([](const PtySession& p) { return p.screenContains("1 row taller"); },
                        kDefaultTimeout, "the notice for the new size"));
  s.resize(24, 80);
  ASSERT_TRUE(s.waitFor(fullMenu(), kDefaultTimeout, "the menu once there is room"));
  EXPECT_FALSE(s.screenContains("Ctrl-C"));
  quitCleanly(s);
}

// At each prompt the user sees a cursor just behind it: the terminal's own, shown and (where the
// description says how) in a colour of the run's, or a light block drawn in its cell.
::testing::AssertionResult cursorSeenAt(const PtySession& s, int row, int column) {
  const bool terminals = s.cursorVisible() && s.cursor() == std::pair{row, column};
  const VtCell cell = s.cell(row, column);
  bool drawn = !s.cursorVisible() && cell.bg == 7 && cell.ch == U' ';
  // A drawn cursor leaves no block behind where it was.
  for (int r = 1; r <= s.rows() && drawn; ++r) {
    for (int c = 1; c <= s.cols() && drawn; ++c)
      drawn = s.cell(r, c).bg != 7 || (r == row && c == column);
  }
  if (terminals || drawn) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "no cursor seen at " << row << "," << column << "\n"
                                       << s.dump();
}

TEST(CursorAtPrompts, SeenAtEveryPromptAndItsColourPutBack) {
  struct Case {
    const char* term;
    bool colourSet;  // the description says how to set the cursor's colour
    bool drawn;
  };
  const Case cases[] = {
      {"xterm-256color", true, false},
      {"rxvt-unicode", false, true},  // its cursor takes the default foreground: black
      {"screen", false, false},       // the terminal outside draws it
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.term);
    TempDir dir;
    dir.writeFile(kLogName, threeWeeks());
    PtySession s(inWindow(dir, 25, 80, c.term));
    auto seen = [&](int row, int column) {
      return [row, column](const PtySession& p) { return bool(cursorSeenAt(p, row, column)); };
    };
    const int menuColumn = int(kMenuPrompt.size()) + 1;
    ASSERT_TRUE(s.waitFor(seen(20, menuColumn), kDefaultTimeout, "menu prompt"));
    {
      // While the first frame is drawn the cursor is already hidden: a terminal fed the bytes up
      // to the title's first letter shows none.
      VtScreen drawing(25, 80);
      drawing.feed(s.output().substr(0, s.output().find("PACEKEEPER")));
      EXPECT_FALSE(drawing.cursorVisible());
    }
    s.type("e");
    ASSERT_TRUE(s.waitFor(seen(20, menuColumn + 1), kDefaultTimeout, "after a typed letter"));
    s.type(kBackspace);
    ASSERT_TRUE(s.waitFor(seen(20, menuColumn), kDefaultTimeout, "the letter rubbed out"));
    s.type("e\r");
    const char* answers[] = {"1/5", "7", "56", "8", "150"};
    for (int i = 0; i < 5; ++i) {
      const int row = 2 + 2 * i;
      ASSERT_TRUE(s.waitFor(seen(row, int(std::string(kQuestions[i]).size()) + 3), kDefaultTimeout,
                            kQuestions[i]));
      s.typeLine(answers[i]);
    }
    ASSERT_TRUE(s.waitFor(seen(22, menuColumn), kDefaultTimeout, "menu after the entry"));
    s.typeLine("m");
    const std::string endDate = "What is the end date for the period (def=today)? ";
    ASSERT_TRUE(s.waitFor(seen(1, int(endDate.size()) + 1), kDefaultTimeout, "end date"));
    EXPECT_EQ(s.cell(1, int(endDate.size()) + 1).bg == 7, c.drawn);
    if (c.colourSet) {
      EXPECT_EQ(s.cursorColour(), "#aaaaaa");
    } else {
      EXPECT_EQ(s.cursorColour(), "");
    }
    s.typeLine("1/21");
    ASSERT_TRUE(s.waitFor(chartShown(), kDefaultTimeout, "chart"));
    s.type(" ");
    ASSERT_TRUE(s.waitFor(seen(20, menuColumn), kDefaultTimeout, "menu again"));
    s.typeLine("q");
    expectCleanExit(s);
    EXPECT_EQ(s.cursorColour(), "");
  }
}

// Every way out gives the terminal its own cursor colour back: the quit, a run-time error, the
// break key, a terminating signal and a crash.
TEST(CursorAtPrompts, EveryWayOutPutsTheColourBack) {
  struct Case {
    const char* way;
    const char* keys;
    int signal;
  };
  const Case cases[] = {{"quit", "q\r", 0},
                        {"run-time error", "e\r3/15\r40000\r", 0},
                        {"break key", "\x03", 0},
                        {"SIGTERM", "", SIGTERM},
                        {"SIGSEGV", "", SIGSEGV}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.way);
    TempDir dir;
    PtySession s(inWindow(dir, 25, 80));
    // A letter typed and shown first: the program is then waiting for keys.
    s.type("x");
    ASSERT_TRUE(s.waitFor(fullMenu("x"), kDefaultTimeout, "menu"));
    ASSERT_EQ(s.cursorColour(), "#aaaaaa");
    s.type(std::string(kBackspace) + c.keys);
    if (c.signal != 0) s.kill(c.signal);
    EXPECT_TRUE(s.waitExit().ended);
    EXPECT_EQ(s.cursorColour(), "");
    EXPECT_TRUE(handedBack(s));
  }
}

// Handed back for a suspend, the terminal has its own cursor colour while the shell has it, and
// the run's colour again once the program is continued.
TEST(CursorAtPrompts, TheColourIsTheShellsWhileSuspended) {
  TempDir dir;
  StartOptions options = inWindow(dir, 25, 80);
  options.asJob = true;
  PtySession s(options);
  ASSERT_TRUE(s.waitFor(fullMenu(), kDefaultTimeout, "menu"));
  ASSERT_EQ(s.cursorColour(), "#aaaaaa");
  ASSERT_TRUE(stopJob(s, Stop::kCtrlZ));
  EXPECT_EQ(s.cursorColour(), "");
  s.kill(SIGCONT);
  ASSERT_TRUE(s.waitFor(fullMenu(), kDefaultTimeout, "continued"));
  EXPECT_EQ(s.cursorColour(), "#aaaaaa");
  quitCleanly(s);
  EXPECT_EQ(s.cursorColour(), "");
}

}  // namespace
}  // namespace pk::test
