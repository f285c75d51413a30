// pklog plot on a real log: on a terminal the block chart read off a libvterm screen (each bar's
// height in eighths of a cell against its value on the tick rows, the width followed, ASCII
// outside UTF-8), on a pipe and to a file the SVG, and the command line's refusals.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "tests/pklog/pklog_run.hpp"
#include "tests/pklog/svg_elements.hpp"
#include "tests/support/pty_session.hpp"
#include "tests/support/temp_dir.hpp"

namespace pk::test {
namespace {

// 2026-03-01 to 03-05 (days 60 to 64): miles 3, 8, nothing, 5, 1.
const std::vector<std::pair<int, Fields>> kDays = {
    {60, {3, 30, 7, 160}}, {61, {8, 70, 8, 159}}, {63, {5, 45, 6, 158}}, {64, {1, 10, 5, 158}}};

// The chart's rows as a screen shows them, with the bars read back from the glyphs.
struct ScreenChart {
  std::vector<std::u32string> rows;
  int axisColumn = -1;  // where the value axis runs
  int baseRow = -1;     // the row of the corner and the time axis
  // Cell rows per unit of value, from the first two labelled ticks.
  double rowsPerValue = 0;
  // Each bar from left to right, in eighths of a cell.
  std::vector<int> barEighths;
};

int eighthsOf(char32_t glyph) {
  if (glyph >= U'\u2581' && glyph <= U'\u2588') return static_cast<int>(glyph - U'\u2580');
  if (glyph == U'#') return 8;
  return 0;
}

ScreenChart readChart(const PtySession& session) {
  ScreenChart chart;
  for (int r = 1; r <= session.rows(); ++r)
    chart.rows.push_back(session.rowCodePoints(r));
  std::vector<std::pair<int, double>> ticks;  // row, value
  for (std::size_t r = 0; r < chart.rows.size(); ++r) {
    const std::u32string& row = chart.rows[r];
    const std::size_t corner = row.find_first_of(U"└");
    const std::size_t tick = row.find_first_of(U"┤+");
    if (corner != std::u32string::npos ||
        (tick != std::u32string::npos && row.find(U"+--") == tick)) {
      chart.baseRow = static_cast<int>(r);
      chart.axisColumn = static_cast<int>(corner != std::u32string::npos ? corner : tick);
      break;
    }
    if (tick != std::u32string::npos && tick > 0) {
      std::string label;
      for (std::size_t c = 0; c < tick; ++c)
        if (row[c] != U' ') label += static_cast<char>(row[c]);
      ticks.emplace_back(static_cast<int>(r), std::stod(label));
    }
  }
  if (ticks.size() >= 2) {
    chart.rowsPerValue = (ticks[1].first - ticks[0].first) / (ticks[0].second - ticks[1].second);
  }
  int run = 0;
  for (std::size_t c = static_cast<std::size_t>(chart.axisColumn) + 1;
       chart.baseRow > 0 && c <= chart.rows[0].size(); ++c) {
    int eighths = 0;
    for (int r = 0; r < chart.baseRow && c < chart.rows[0].size(); ++r)
      eighths += eighthsOf(chart.rows[static_cast<std::size_t>(r)][c]);
    if (eighths > 0 && eighths != run) chart.barEighths.push_back(eighths);
    run = eighths;
  }
  return chart;
}

std::string dump(const ScreenChart& chart) {
  std::string text;
  for (const std::u32string& row : chart.rows) {
    for (const char32_t c : row)
      text += c < 128 ? std::string(1, static_cast<char>(c)) : "?";
    text += "\n";
  }
  return text;
}

// pklog run on `log` (of 2026) with `args` on a UTF-8 terminal of 60 columns, its chart read off
// the screen once it has exited.
ScreenChart chartOnScreen(const std::string& log, std::vector<std::string> args) {
  TempDir dir;
  dir.writeFile("training.log", log);
  StartOptions options;
  options.program = PKLOG_BINARY;
  options.args = {"--year", "2026"};
  options.args.insert(options.args.end(), args.begin(), args.end());
  options.workDir = dir.path();
  options.cols = 60;
  options.env = {"TERM=xterm-256color", "LC_ALL=", "LC_CTYPE=", "LANG=C.UTF-8"};
  PtySession session(options);
  EXPECT_EQ(session.waitExit(), exitedWith(0)) << session.dump();
  return readChart(session);
}

TEST(PklogPlot, TerminalChartFollowsWidthValuesAndLocale) {
  TempDir dir;
  dir.writeFile("training.log", logBytes(64, kDays));
  const struct {
    int cols;
    const char* lang;
    bool utf8;
  } terminals[] = {{60, "C.UTF-8", true}, {100, "C.UTF-8", true}, {72, "C", false}};
  for (const auto& t : terminals) {
    SCOPED_TRACE(std::to_string(t.cols) + " columns, LANG=" + t.lang);
    StartOptions options;
    options.program = PKLOG_BINARY;
    options.args = {"--year", "2026", "plot", "miles"};
    options.workDir = dir.path();
    options.cols = t.cols;
    options.env = {"TERM=xterm-256color", "LC_ALL=", "LC_CTYPE=", std::string("LANG=") + t.lang};
    options.terminal.utf8 = t.utf8;
    PtySession session(options);
    ASSERT_EQ(session.waitExit(), exitedWith(0)) << session.dump();
    EXPECT_EQ(session.stderrText(), "");
    const ScreenChart chart = readChart(session);
    const std::string shown = dump(chart);
    EXPECT_EQ(session.rowText(1).find("Miles by day, 2026-03-01 to 2026-03-05"), 0u) << shown;
    EXPECT_EQ(session.rowText(2).find("miles"), 0u) << shown;
    ASSERT_GT(chart.baseRow, 2) << shown;
    ASSERT_GT(chart.rowsPerValue, 0) << shown;
    // The time axis runs to the terminal's last column, the dates and their title below it.
    const std::u32string& base = chart.rows[static_cast<std::size_t>(chart.baseRow)];
    EXPECT_EQ(base[static_cast<std::size_t>(t.cols - 1)], t.utf8 ? U'─' : U'-') << shown;
    EXPECT_TRUE(session.screenContains("Mar 2")) << shown;
    EXPECT_TRUE(session.screenContains("day")) << shown;
    // Miles 3, 8, (a gap), 5, 1: a block's eighths against the tick rows, within half an eighth
    // where a cell is rounded, a whole cell in ASCII, whose '#' is a cell full or nothing.
    const std::vector<double> miles = {3, 8, 5, 1};
    ASSERT_EQ(chart.barEighths.size(), miles.size()) << shown;
    for (std::size_t i = 0; i < miles.size(); ++i) {
      const double wanted = miles[i] * chart.rowsPerValue * 8;
      EXPECT_NEAR(chart.barEighths[i], wanted, t.utf8 ? 0.5 : 4.0) << "bar " << i << "\n" << shown;
    }
    if (t.utf8) {
      EXPECT_NE(session.output().find("█"), std::string::npos);
    } else {
      for (const unsigned char byte : session.output())
        ASSERT_LT(byte, 128u) << shown;
    }
  }
}

TEST(PklogPlot, ASmallDayShowsAboveZeroOnEveryStep) {
  // A mile beside 20, 40 and 200: ticks by 5, 10 and 50, the row above 0 computed a hair below
  // it once, so the mile drew nothing and the long bar stopped a row short of 0.
  for (const int longest : {20, 40, 200}) {
    SCOPED_TRACE(longest);
    const ScreenChart chart = chartOnScreen(
        logBytes(64, {{60, {1, 10, 5, 0}}, {61, {longest, 90, 5, 0}}}), {"plot", "miles"});
    const std::string shown = dump(chart);
    ASSERT_EQ(chart.barEighths.size(), 2u) << shown;
    // Under an eighth still shows as one.
    EXPECT_NEAR(chart.barEighths[0], std::max(1.0, chart.rowsPerValue * 8), 0.5) << shown;
    EXPECT_NEAR(chart.barEighths[1], longest * chart.rowsPerValue * 8, 0.5) << shown;
    // Both stand on the time axis: their lowest cells are on the row just above it.
    const std::u32string& above = chart.rows[static_cast<std::size_t>(chart.baseRow - 1)];
    EXPECT_EQ(
        std::count_if(above.begin(), above.end(), [](char32_t c) { return eighthsOf(c) > 0; }), 10)
        << shown;
  }
}

TEST(PklogPlot, TheTerminalChartDrawsTheWeeklyTarget) {
  // Weeks of 3 (Sun 03-01) and 14 miles against 10: a dotted row at the tick of 10 behind the
  // bars, and the count under the title.
  const ScreenChart chart =
      chartOnScreen(logBytes(64, kDays), {"plot", "miles", "--by", "week", "--target", "10"});
  const std::string shown = dump(chart);
  EXPECT_EQ(chart.rows[1].find(U"┈┈ 1 of 2 weeks reached the target of 10 miles"), 0u) << shown;
  std::size_t dotted = 0;
  for (const std::u32string& row : chart.rows) {
    const std::size_t count = static_cast<std::size_t>(std::count(row.begin(), row.end(), U'┈'));
    if (count == 0 || row.find(U"reached") != std::u32string::npos) continue;
    EXPECT_EQ(row.find(U"10 ┤"), 0u) << shown;
    dotted += count;
  }
  // Every column but the wider bar's.
  EXPECT_GT(dotted, 40u) << shown;
  EXPECT_LT(dotted, 60u) << shown;
}

TEST(PklogPlot, PipeAndFileGetTheSameSvg) {
  TempDir dir;
  dir.writeFile("training.log", logBytes(64, kDays));
  const RunResult piped = runPklog(dir.path(), {"--year", "2026", "plot", "weight"});
  EXPECT_EQ(piped.status, 0) << piped.err;
  EXPECT_EQ(piped.out.rfind("<?xml", 0), 0u);
  EXPECT_NE(piped.out.find("<title id=\"chart-title\">Weight by day, 2026-03-01 to 2026-03-05"),
            std::string::npos);
  const RunResult written =
      runPklog(dir.path(), {"--year", "2026", "plot", "weight", "-o", "weight.svg"});
  EXPECT_EQ(written.status, 0) << written.err;
  EXPECT_EQ(written.out, "");
  EXPECT_EQ(dir.readFile("weight.svg"), piped.out);
}

TEST(PklogPlot, TheYearsTurnFromTheLogAndLastYearsArchive) {
  // 2026's January in the log, 2025's last days in its archive, and an unstamped record at
  // December 31st that the pinned year dates in 2026, outside the range. 2025's December 31st
  // holds only a weight: a weigh-in, no rest day, so no mark of 0 miles either.
  TempDir dir;
  std::string log = withStampedDays({}, {{1, {4, 30, 7, 0}}, {2, {6, 50, 8, 0}}}, 2026);
  log = withDay(log, 365, LogFields{99, 0, 99, 9});
  dir.writeFile("training.log", log);
  dir.writeFile("training-2025.log",
                withStampedDays({}, {{364, {3, 20, 6, 0}}, {365, {0, 0, 0, 151}}}, 2025));
  const RunResult result = runPklog(dir.path(), {"--year", "2026", "plot", "miles", "--from",
                                                 "2025-12-29", "--to", "2026-01-03"});
  ASSERT_EQ(result.status, 0) << result.err;
  EXPECT_TRUE(chartMatches(result.out, {{"2025-12-29", "2025-12-30", "2025-12-31", "2026-01-01",
                                         "2026-01-02", "2026-01-03"},
                                        {{"2025-12-30", 3}, {"2026-01-01", 4}, {"2026-01-02", 6}},
                                        false,
                                        "miles"}));
}

TEST(PklogPlot, RefusesWhatCannotBeDrawn) {
  TempDir dir;
  dir.writeFile("training.log", logBytes(64, kDays));
  const struct {
    std::vector<std::string> args;
    int status;
    const char* message;
  } cases[] = {
      {{"plot", "distance"}, 2, "\"distance\" is not a measure"},
      {{"plot", "miles", "--by", "year"}, 2, "--by \"year\": not day, week or month"},
      {{"plot", "miles", "--from", "2026-03-10", "--to", "2026-03-01"}, 2, "is after --to"},
      {{"plot", "miles", "--from", "2026-02-30"}, 2, "--from \"2026-02-30\""},
      {{"plot", "miles", "--from", "1990-01-01", "--to", "2026-12-31"},
       2,
       "too many for one chart"},
      {{"plot", "miles", "-o", "training.log"}, 2, "is a training log"},
      {{"plot", "miles", "-f", "missing.log"}, 1, "missing.log: no such log file"},
      {{"report"}, 2, "--output is required"},
      {{"plot", "miles", "--target", "20"},
       2,
       "--target: a total for each week; give it with --by week"},
      {{"plot", "weight", "--by", "week", "--target", "20"},
       2,
       "a weekly total of miles or time, not of weight"},
      {{"plot", "miles", "--by", "week", "--target", "0"},
       2,
       "--target \"0\": not a weekly total above 0"},
      {{"report", "-o", "r.html", "--target", "20 miles"},
       2,
       "--target \"20 miles\": not a weekly total"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.args));
    const RunResult result = runPklog(dir.path(), c.args);
    EXPECT_EQ(result.status, c.status);
    EXPECT_NE(result.err.find(c.message), std::string::npos) << result.err;
    EXPECT_EQ(result.err.rfind("pklog: ", 0), 0u) << result.err;
  }
  EXPECT_EQ(dir.readFile("training.log"), logBytes(64, kDays));
}

}  // namespace
}  // namespace pk::test
