// The real program on the kinds of terminal a user meets without choosing them, each played by
// libvterm with the description (TERM) and locale that go with it: one whose erases do not take
// the pen's background (GNU screen's defaults), one outside UTF-8, one without an alternate screen.
#include <gtest/gtest.h>
#include <signal.h>

#include <string>
#include <vector>

#include "app/program.hpp"
#include "tests/support/log_bytes.hpp"
#include "tests/support/program_screen.hpp"
#include "tests/support/pty_session.hpp"

namespace pk::test {
namespace {

// The program in `dir` with this description and locale, on a terminal of this kind.
StartOptions onTerminal(const TempDir& dir, const std::string& term, const std::string& lcAll,
                        VtKind kind) {
  StartOptions options = inDirectory(dir);
  options.env = {"TERM=" + term, "LC_ALL=" + lcAll, "LC_CTYPE=", "LANG=C.UTF-8"};
  options.terminal = kind;
  return options;
}

constexpr VtKind kXterm{};
constexpr VtKind kNoBackgroundErase{false, true, true};
constexpr VtKind kNoAlternateScreen{false, false, true};  // GNU screen's defaults
constexpr VtKind kNotUtf8{true, true, false};

// Three weeks of miles from nothing to far beyond the scale: bars of every height, both arrows.
std::string threeWeeksOfMiles() {
  std::vector<LogFields> days;
  for (int day = 1; day <= 21; ++day)
    days.push_back(LogFields{day == 1 ? 0 : 5 * day, 160, 60, 5});
  return logOf(days);
}

ScreenCheck shows(int row, std::string_view text) {
  return [row, text = std::string(text)](const PtySession& s) { return rowShows(s, row, text); };
}

// Rows 1 to 25, columns 1 to 80: where the cells are not black, or none.
std::string cellsNotBlack(const PtySession& s) {
  std::string where;
  for (int row = 1; row <= 25; ++row) {
    for (int column = 1; column <= 80; ++column) {
      if (s.cell(row, column).bg != 0)
        where += ' ' + std::to_string(row) + ',' + std::to_string(column);
    }
  }
  return where;
}

// Every screen of a run on a terminal without background erase: the menu, an answer scrolled at
// the bottom, the data-entry dialogue, a chart and the menu again. With its own description each
// is black in every cell; with one that claims background erase, the erased cells would be in the
// terminal's own background.
TEST(TerminalWithoutBackgroundErase, EveryCellIsBlackOnEveryScreen) {
  struct Case {
    const char* term;
    bool black;
  };
  const Case cases[] = {{"screen", true}, {"tmux-256color", true}, {"xterm-256color", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.term);
    TempDir dir;
    dir.writeFile(kLogName, threeWeeksOfMiles());
    PtySession s(onTerminal(dir, c.term, "", kNoBackgroundErase));
    std::vector<std::string> seen;
    auto look = [&](const char* screen, const ScreenCheck& ready) {
      ASSERT_TRUE(s.waitFor(ready, kDefaultTimeout, screen));
      ASSERT_TRUE(s.settle());
      seen.push_back(std::string(screen) + ":" + cellsNotBlack(s));
    };
    look("menu", shows(20, kMenuPrompt));
    for (int i = 0; i < 3; ++i)
      s.typeLine("x");  // unknown answers: the third scrolls
    look("scrolled", [](const PtySession& p) { return p.cursor().first == 24; });
    s.typeLine("e");
    look("data entry", atQuestion(0));
    s.type("1/3\r1\r2\r3\r4\r");
    look("after the entry", shows(22, kMenuPrompt));
    s.typeLine("m");
    s.typeLine("1/21");
    look("chart", [](const PtySession& p) { return p.screenContains(kChartAxis); });
    s.type(" ");
    look("menu again", shows(20, kMenuPrompt));
    s.typeLine("q");
    EXPECT_EQ(s.waitExit(), exitedWith(0));
    for (const std::string& screen : seen) {
      if (c.black) {
        EXPECT_EQ(screen.back(), ':') << screen << "\n" << s.dump();
      } else {
        EXPECT_NE(screen.back(), ':') << screen;
      }
    }
  }
}

// Outside UTF-8 the chart goes out in ASCII and the terminal's line-drawing set, and shows as it
// does in UTF-8: the same box glyphs, the bars as blanks in reverse video of the bars' colour, the
// arrows as the description offers them or as ^ and v.
TEST(TerminalOutsideUtf8, TheChartInTheLineDrawingSetWithNoByteAbove127) {
  TempDir dir;
  dir.writeFile(kLogName, threeWeeksOfMiles());
  auto chartOn = [&](const std::string& term, const std::string& lcAll, VtKind kind,
                     std::vector<std::vector<VtCell>>& cells, std::string& bytes) {
    PtySession s(onTerminal(dir, term, lcAll, kind));
    ASSERT_TRUE(s.waitFor(shows(20, kMenuPrompt), kDefaultTimeout, "menu"));
    s.typeLine("m");
    s.typeLine("1/21");
    ASSERT_TRUE(s.waitFor([](const PtySession& p) { return p.screenContains(kChartAxis); },
                          kDefaultTimeout, "chart"));
    ASSERT_TRUE(s.settle());
    cells.assign(26, {});
    for (int row = 1; row <= 25; ++row) {
      for (int column = 1; column <= 80; ++column)
        cells[std::size_t(row)].push_back(s.cell(row, column));
    }
    bytes = s.screen().received();
    s.type(" ");
    ASSERT_TRUE(s.waitFor(shows(20, kMenuPrompt), kDefaultTimeout, "menu again"));
    quitCleanly(s);
  };
  std::vector<std::vector<VtCell>> reference;
  std::string referenceBytes;
  chartOn("xterm-256color", "C.UTF-8", kXterm, reference, referenceBytes);
  if (HasFatalFailure()) return;
  // The reference has every glyph that must be carried over.
  std::u32string glyphs;
  for (const auto& row : reference) {
    for (const VtCell& cell : row)
      glyphs += cell.ch;
  }
  for (const char32_t glyph : std::u32string(U"\u2588\u2191\u2193\u2514\u252C\u251C\u2500"))
    ASSERT_NE(glyphs.find(glyph), std::u32string::npos) << int(glyph);

  struct Case {
    const char* term;
    const char* lcAll;
    VtKind kind;
    char32_t up;
    char32_t down;  // as libvterm draws what the description sends for the arrows
  };
  const Case cases[] = {
      {"xterm-256color", "C", kNotUtf8, U'^', U'v'},
      {"xterm-256color", "en_US.ISO-8859-1", kNotUtf8, U'^', U'v'},
      // Shifted in and out of G1; libvterm's VT100 set has no arrows, which GNU screen would draw.
      {"screen", "POSIX", VtKind{false, true, false}, U'-', U'.'},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.term) + " " + c.lcAll);
    std::vector<std::vector<VtCell>> cells;
    std::string bytes;
    chartOn(c.term, c.lcAll, c.kind, cells, bytes);
    if (HasFatalFailure()) return;
    std::size_t above127 = 0;
    for (const char byte : bytes)
      above127 += static_cast<unsigned char>(byte) > 127 ? 1 : 0;
    EXPECT_EQ(above127, 0u);
    for (int row = 1; row <= 25; ++row) {
      for (int column = 1; column <= 80; ++column) {
        const VtCell& want = reference[std::size_t(row)][std::size_t(column - 1)];
        const VtCell& got = cells[std::size_t(row)][std::size_t(column - 1)];
        const std::string where = std::to_string(row) + "," + std::to_string(column);
        const bool bar = want.ch == U'\u2588';
        const char32_t ch = bar                    ? U' '
                            : want.ch == U'\u2191' ? c.up
                            : want.ch == U'\u2193' ? c.down
                                                   : want.ch;
        ASSERT_EQ(got.ch, ch) << where;
        ASSERT_EQ(got.reverse, bar) << where;
        ASSERT_EQ(got.bg, want.bg) << where;
        if (want.ch != U' ') {
          ASSERT_EQ(got.fg, want.fg) << where;
        }
      }
    }
  }
}

// Every way out that keeps the screen leaves the cursor on the last row, column 1, so that on a
// terminal without an alternate screen the shell goes on below the program's screen: the break
// key, a terminating signal, a run-time error (its report, repeated on stderr here into the same
// terminal, readable below the screen's own) and a suspension. The quit clears and leaves it at
// the top.
TEST(TerminalWithoutAlternateScreen, EveryWayOutThatKeepsTheScreenEndsOnTheLastRow) {
  struct Case {
    const char* what;
    const char* term;
    std::string keys;
    std::string_view shown;  // awaited after the keys
    std::string keysThen;
    int signal;  // sent then
    std::string_view lastScreenText;
    int lastScreenRow;  // where that text is once the program has left
    ExitStatus status;
    std::pair<int, int> cursor;
  };
  const std::string report = "Error 6  at pgm-ctr: 201 ";
  const ExitStatus ok = exitedWith(0);
  const ExitStatus failed = exitedWith(kStatusRunTimeError);
  const ExitStatus terminated = killedBy(SIGTERM);
  const ExitStatus crashed = killedBy(SIGSEGV);
  const std::pair<int, int> lastRow{25, 1};
  const std::string_view menu = kMenuPrompt;
  const Case cases[] = {
      {"break key at the menu", "screen", "ab", "ab", "\x03", 0, menu, 20, ok, lastRow},
      {"the same, xterm's description", "xterm-256color", "ab", "ab", "\x03", 0, menu, 20, ok,
       lastRow},
      // JULIAN DAY is on the last row: the screen moves up by one to keep it.
      {"break key at the chart", "screen", "m\r1/21\r", kChartAxis, "\x03 ", 0, kChartAxis, 24, ok,
       lastRow},
      {"SIGTERM", "screen", "ab", "ab", "", SIGTERM, menu, 20, terminated, lastRow},
      // A crash knows nothing of the screen: a line feed more moves it up by one.
      {"a crash", "screen", "ab", "ab", "", SIGSEGV, menu, 19, crashed, lastRow},
      // The report on the screen, and below it again from stderr, which moves the screen up.
      {"run-time error", "screen", "e\r1/5\r40000\r", "", "", 0, report, 5, failed, lastRow},
      {"quit", "screen", "q\r", "", "", 0, "", 0, ok, {1, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    dir.writeFile(kLogName, threeWeeksOfMiles());
    StartOptions options = onTerminal(dir, c.term, "", kNoAlternateScreen);
    // stderr into the terminal, as a shell leaves it.
    options.program = "/bin/bash";
    options.args = {"-c", "exec 2>&1; exec \"$0\"", PACEKEEPER_BINARY};
    PtySession s(options);
    ASSERT_TRUE(s.waitFor(shows(20, kMenuPrompt), kDefaultTimeout, "menu"));
    s.type(c.keys);
    if (!c.shown.empty()) {
      ASSERT_TRUE(s.waitFor([&](const PtySession& p) { return p.screenContains(c.shown); },
                            kDefaultTimeout, std::string(c.shown)));
      ASSERT_TRUE(s.settle());
    }
    s.type(c.keysThen);
    if (c.signal != 0) s.kill(c.signal);
    EXPECT_EQ(s.waitExit(), c.status);
    EXPECT_EQ(s.cursor(), c.cursor) << s.dump();
    if (c.lastScreenRow > 0) {
      const auto found = s.findText(c.lastScreenText);
      ASSERT_TRUE(found.has_value()) << s.dump();
      EXPECT_EQ(found->first, c.lastScreenRow) << s.dump();
    } else {
      for (int row = 1; row <= 25; ++row)
        EXPECT_TRUE(rowShows(s, row, "")) << s.dump();
    }
    if (c.status == exitedWith(kStatusRunTimeError)) {
      // Readable twice: the screen's own copy, and stderr's on the row above the cursor.
      EXPECT_TRUE(rowShows(s, 24, report)) << s.dump();
    }
    EXPECT_TRUE(handedBack(s)) << s.dump();
  }
}

// With an alternate screen the program's screen goes with it, and the report repeated on stderr is
// what the shell's screen shows, at the cursor as it was before the program.
TEST(TerminalWithAlternateScreen, TheReportIsReadableOnTheShellsScreen) {
  TempDir dir;
  StartOptions options = onTerminal(dir, "xterm-256color", "", kXterm);
  options.program = "/bin/bash";
  options.args = {"-c", "exec 2>&1; exec \"$0\"", PACEKEEPER_BINARY};
  PtySession s(options);
  ASSERT_TRUE(s.waitFor(shows(20, kMenuPrompt), kDefaultTimeout, "menu"));
  s.type("e\r1/5\r40000\r");
  EXPECT_EQ(s.waitExit(), exitedWith(kStatusRunTimeError));
  EXPECT_TRUE(rowShows(s, 1, "Error 6  at pgm-ctr: 201 ")) << s.dump();
  for (int row = 2; row <= 25; ++row)
    EXPECT_TRUE(rowShows(s, row, "")) << s.dump();
  EXPECT_EQ(s.cursor(), (std::pair{2, 1}));
  EXPECT_TRUE(handedBack(s)) << s.dump();
}

// Suspended, the program leaves its screen above the cursor on the last row; continued, it
// paints the whole screen again.
TEST(TerminalWithoutAlternateScreen, SuspendedTheScreenStaysAboveTheCursor) {
  TempDir dir;
  StartOptions options = onTerminal(dir, "screen", "", kNoAlternateScreen);
  options.asJob = true;
  PtySession s(options);
  ASSERT_TRUE(s.waitFor(shows(20, kMenuPrompt), kDefaultTimeout, "menu"));
  s.type("ab");
  ASSERT_TRUE(s.waitFor(shows(20, std::string(kMenuPrompt) + "ab"), kDefaultTimeout, "typed"));
  s.type(kCtrlZ);
  ASSERT_TRUE(s.waitFor([](const PtySession& p) { return p.processState() == 'T'; },
                        kDefaultTimeout, "stopped"));
  ASSERT_TRUE(s.settle());
  EXPECT_EQ(s.cursor(), (std::pair{25, 1})) << s.dump();
  EXPECT_TRUE(rowShows(s, 20, std::string(kMenuPrompt) + "ab")) << s.dump();
  s.writeToTerminal("$ fg\r\n");  // the shell, on the last row
  s.kill(SIGCONT);
  ASSERT_TRUE(s.waitFor(shows(20, std::string(kMenuPrompt) + "ab"), kDefaultTimeout, "repainted"));
  ASSERT_TRUE(s.waitFor(
      [](const PtySession& p) {
        return p.cursor() == std::pair{20, 43};
      },
      kDefaultTimeout, "cursor back"));
  EXPECT_EQ(cellsNotBlack(s), "");
  s.type("\x7f\x7fq\r");
  EXPECT_EQ(s.waitExit(), exitedWith(0));
}

}  // namespace
}  // namespace pk::test
