// The real program in a pseudo-terminal: history charts of days entered through the program, the
// window across the year's end and at the highest end day, an empty or missing log, and the one key
// that ends a chart whatever it is.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <ctime>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "calendar/day_number.hpp"
#include "tests/support/program_screen.hpp"
#include "tests/support/pty_session.hpp"
#include "tests/support/utf8.hpp"

namespace pk::test {
namespace {

constexpr std::string_view kEndDatePrompt = "What is the end date for the period (def=today)? ";

// What each measure writes left of its axis: the caption down column 6 from row 8, the tick labels
// at column 8 on rows 1, 6, 11, 16 and 21.
struct MeasureLook {
  std::u32string_view caption;
  std::array<std::u32string_view, 5> ticks;
};
constexpr MeasureLook kMiles{U"MILES", {U"60", U"50", U"40", U"30", U"20"}};
constexpr MeasureLook kTime{U"TIMES", {U"180", U"150", U"120", U" 90", U" 60"}};
constexpr MeasureLook kWeight{U"WEIGHT", {U"175", U"170", U"165", U"160", U"155"}};
constexpr MeasureLook kHealth{U"HEALTH", {U" 10", U"  8", U"  6", U"  4", U"  2"}};

// Per window position: a bar height (0: an empty column) or one of the arrows.
constexpr int kDownArrow = -1;
constexpr int kUpArrow = -2;
using Columns = std::array<int, 21>;

Columns columnsWith(std::initializer_list<std::pair<int, int>> set) {
  Columns columns;
  columns.fill(kDownArrow);  // a day never written reads as zeros: below every scale
  for (auto [position, height] : set)
    columns[std::size_t(position)] = height;
  return columns;
}

// The ten day labels from left (column 15) to right (column 69).
using Labels = std::array<std::u32string, 10>;

// Labels of the days E - 19, E - 17, ..., E - 1, days of 0 or less taken from the year's end.
Labels labelsEndingOn(int end) {
  Labels labels;
  for (int i = 0; i < 10; ++i) {
    int day = end - 19 + 2 * i;
    if (day <= 0) day += 365;
    std::u32string digits;
    for (char c : std::to_string(day))
      digits += char32_t(c);
    labels[std::size_t(i)] = std::u32string(3 - digits.size(), U'*') + digits;
  }
  return labels;
}

using Screen = std::array<std::u32string, 26>;  // rows 1 to 25; [0] unused

// Cell by cell over the blank row, which keeps its 80 columns (at() stops a text that would run
// past them).
void put(Screen& screen, int row, int column, std::u32string_view text) {
  std::u32string& line = screen[std::size_t(row)];
  for (std::size_t i = 0; i < text.size(); ++i)
    line.at(std::size_t(column - 1) + i) = text[i];
}

Screen chartScreen(const MeasureLook& look, const Labels& labels, const Columns& columns) {
  Screen screen;
  screen.fill(std::u32string(80, U' '));
  for (int row = 1; row <= 22; ++row)
    put(screen, row, 11, U"\u251C");
  put(screen, 23, 11, U"\u2514");
  for (int k = 0; k < 21; ++k)
    put(screen, 23, 12 + 3 * k, U"\u2500\u252C\u2500");
  for (int i = 0; i < 10; ++i)
    put(screen, 24, 15 + 6 * i, labels[std::size_t(i)]);
  put(screen, 25, 36, U"JULIAN DAY");
  for (std::size_t i = 0; i < look.caption.size(); ++i) {
    put(screen, 8 + int(i), 6, look.caption.substr(i, 1));
  }
  for (int i = 0; i < 5; ++i)
    put(screen, 1 + 5 * i, 8, look.ticks[std::size_t(i)]);
  for (int k = 0; k < 21; ++k) {
    const int column = 13 + 3 * k;
    const int height = columns[std::size_t(k)];
    if (height == kDownArrow) put(screen, 22, column, U"\u2193");
    if (height == kUpArrow) put(screen, 1, column, U"\u2191");
    for (int i = 1; i <= height; ++i)
      put(screen, 23 - i, column, U"\u2588");
  }
  return screen;
}

bool shows(const PtySession& s, const Screen& screen) {
  for (int row = 1; row <= 25; ++row) {
    if (s.rowCodePoints(row) != screen[std::size_t(row)]) return false;
  }
  return true;
}

// Waits for the whole screen to be the chart; on a timeout names every row that differs.
::testing::AssertionResult showsChart(PtySession& s, const Screen& expected) {
  auto shown = s.waitFor([&](const PtySession& p) { return shows(p, expected); }, kDefaultTimeout,
                         "the chart");
  if (shown) return shown;
  for (int row = 1; row <= 25; ++row) {
    if (s.rowCodePoints(row) != expected[std::size_t(row)]) {
      shown << "row " << row << " expected:\n" << utf8(expected[std::size_t(row)]) << "|\n";
    }
  }
  return shown;
}

// From the menu: the chart's letter, the end-date question alone on row 1, then the keys of the
// answer in one write.
::testing::AssertionResult askChart(PtySession& s, std::string_view letter,
                                    std::string_view answerKeys) {
  s.typeLine(letter);
  auto asked = s.waitFor(
      [](const PtySession& p) {
        if (p.rowText(1) != padded(std::string(kEndDatePrompt))) return false;
        for (int row = 2; row <= 25; ++row) {
          if (p.rowText(row) != padded("")) return false;
        }
        return p.cursor() == std::pair{1, int(kEndDatePrompt.size()) + 1};
      },
      kDefaultTimeout, "end-date question");
  if (asked) s.type(answerKeys);
  return asked;
}

using ChartE2e = ProgramAtMenu;

// Three days typed through the dialogue, charted as each of the four measures in turn.
TEST_F(ChartE2e, EnteredDaysInEveryMeasure) {
  // Answers: date, miles, time, feel, weight.
  ASSERT_TRUE(enterDay(session, {"4/10", "40", "120", "9", "165"}));   // day 100, position 20
  ASSERT_TRUE(enterDay(session, {"3/25", "61", "181", "11", "176"}));  // day 84, position 4
  ASSERT_TRUE(enterDay(session, {"3/21", "16", "54", "2", "154"}));    // day 80, position 0
  const Labels labels = {U"*81", U"*83", U"*85", U"*87", U"*89",
                         U"*91", U"*93", U"*95", U"*97", U"*99"};
  struct Case {
    MeasureLook look;
    std::string_view letter;
    Columns columns;
  } cases[] = {
      // A 40-mile day tops out on row 11 beside "40"; 16 miles is height 0: an empty column.
      {kMiles, "M", columnsWith({{0, 0}, {4, kUpArrow}, {20, 12}})},
      {kTime, "t", columnsWith({{0, 1}, {4, kUpArrow}, {20, 12}})},
      {kWeight, "W", columnsWith({{0, 1}, {4, kUpArrow}, {20, 12}})},
      // A feel of 9 is 19 rows high, not 20.
      {kHealth, "h", columnsWith({{0, 2}, {4, kUpArrow}, {20, 19}})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.letter);
    ASSERT_TRUE(askChart(session, c.letter, "4/10\r"));
    ASSERT_TRUE(showsChart(session, chartScreen(c.look, labels, c.columns)));
    // Everything is drawn in the menu's green on black.
    ASSERT_TRUE(greenOnBlack(session));
    session.type("x");
    ASSERT_TRUE(session.waitFor(fullMenu(), kDefaultTimeout, "full menu after the chart"));
  }
  quitCleanly(session);
}

// Days read from the log stand at their window positions also where the window wraps to the end of
// the year, and at the highest end day that date text gives.
TEST(ChartWindowE2e, RecordsAtTheirColumnsAcrossTheYear) {
  struct Entry {
    std::string date;
    int miles;
  };
  struct Case {
    const char* name;
    std::vector<Entry> entries;
    std::string endDate;
    Labels labels;
    Columns columns;
  } cases[] = {
      // End day 5: days 350 to 365, then 1 to 5.
      {"end day 5",
       {{"12/26", 40}, {"1/1", 30}, {"1/5", 20}},  // days 360, 1 and 5
       "1/5",
       {U"351", U"353", U"355", U"357", U"359", U"361", U"363", U"365", U"**2", U"**4"},
       columnsWith({{10, 12}, {16, 7}, {20, 2}})},
      // End day 433 (12/99): days 413 to 433.
      {"end day 433",
       {{"12/86", 18}, {"12/99", 60}},  // days 420 and 433
       "12/99",
       {U"414", U"416", U"418", U"420", U"422", U"424", U"426", U"428", U"430", U"432"},
       columnsWith({{7, 1}, {20, 22}})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    PtySession s(inDirectory(dir));
    ASSERT_TRUE(s.waitFor(fullMenu(), kDefaultTimeout, "menu"));
    for (const Entry& e : c.entries) {
      ASSERT_TRUE(enterDay(s, {e.date, std::to_string(e.miles), "45", "7", "160"}));
    }
    ASSERT_TRUE(askChart(s, "m", c.endDate + "\r"));
    ASSERT_TRUE(showsChart(s, chartScreen(kMiles, c.labels, c.columns)));
    s.type("x");
    ASSERT_TRUE(s.waitFor(fullMenu(), kDefaultTimeout, "full menu after the chart"));
    quitCleanly(s);
  }
}

// Enter at the end-date question ends the window on today, where a day entered with Enter at the
// date question stands too.
TEST_F(ChartE2e, EnterTakesTodayAsTheEndDay) {
  ASSERT_TRUE(enterDay(session, {"", "40", "45", "7", "160"}));
  const int before = todayDayNumber();
  ASSERT_TRUE(askChart(session, "M", kEnter));
  const Columns columns = columnsWith({{20, 12}});
  const Screen onDayBefore = chartScreen(kMiles, labelsEndingOn(before), columns);
  ASSERT_TRUE(session.waitFor(
      [&](const PtySession& s) {
        return shows(s, onDayBefore) ||
               shows(s, chartScreen(kMiles, labelsEndingOn(todayDayNumber()), columns));
      },
      kDefaultTimeout, "chart ending today"));
  session.type("x");
  ASSERT_TRUE(session.waitFor(fullMenu(), kDefaultTimeout, "full menu after the chart"));
  quitCleanly(session);
}

// No data yet: the chart creates an empty log and every day is below the scale.
TEST(ChartEmptyLogE2e, TwentyOneDownArrows) {
  struct Case {
    const char* name;
    bool logExists;
    MeasureLook look;
    std::string_view letter;
  } cases[] = {
      {"missing log, miles", false, kMiles, "m"},
      {"missing log, health", false, kHealth, "H"},
      {"empty log, weight", true, kWeight, "w"},
      {"empty log, time", true, kTime, "T"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    if (c.logExists) dir.writeFile("training.log", "");
    PtySession s(inDirectory(dir));
    ASSERT_TRUE(s.waitFor(fullMenu(), kDefaultTimeout, "menu"));
    ASSERT_TRUE(askChart(s, c.letter, "4/10\r"));
    const Labels labels = {U"*81", U"*83", U"*85", U"*87", U"*89",
                           U"*91", U"*93", U"*95", U"*97", U"*99"};
    ASSERT_TRUE(showsChart(s, chartScreen(c.look, labels, columnsWith({}))));
    s.type("x");
    ASSERT_TRUE(s.waitFor(fullMenu(), kDefaultTimeout, "full menu after the chart"));
    quitCleanly(s);
    EXPECT_EQ(dir.readFile("training.log"), std::string());
  }
}

// Whatever key ends the chart, nothing of it reaches the menu: the prompt comes back empty and a
// "q" then quits.
TEST(ChartKeyE2e, AnyKeyEndsTheWaitAndLeavesNoTrace) {
  struct Key {
    const char* name;
    std::string_view bytes;
  } keys[] = {{"Up", kUp},        {"Left", kLeft},   {"F1", "\x1bOP"},
              {"F5", "\x1b[15~"}, {"Enter", kEnter}, {"letter", "z"}};
  for (const Key& key : keys) {
    SCOPED_TRACE(key.name);
    TempDir dir;
    PtySession s(inDirectory(dir));
    ASSERT_TRUE(s.waitFor(fullMenu(), kDefaultTimeout, "menu"));
    ASSERT_TRUE(askChart(s, "m", "4/10\r"));
    ASSERT_TRUE(s.waitForText("JULIAN DAY"));
    s.type(key.bytes);
    ASSERT_TRUE(s.waitFor(fullMenu(), kDefaultTimeout, "full menu after the chart"));
    quitCleanly(s);
  }
}

// Keys typed before the chart is drawn stay queued: the first ends the chart, the rest answer the
// menu.
TEST_F(ChartE2e, KeysTypedAheadEndTheChartThenReachTheMenu) {
  ASSERT_TRUE(askChart(session, "M", "4/10\rxq\r"));
  EXPECT_EQ(session.waitExit(), exitedWith(0)) << session.dump();
  EXPECT_EQ(session.stderrText(), "");
  EXPECT_TRUE(sameTermios(session.termiosAtStart(), session.termiosNow()));
}

// The break key while a chart waits takes effect at the next key, which ends the program instead
// of bringing the menu back.
TEST_F(ChartE2e, BreakKeyAtTheChartActsAtTheNextKey) {
  ASSERT_TRUE(askChart(session, "W", "4/10\r"));
  ASSERT_TRUE(session.waitForText("JULIAN DAY"));
  session.type(kCtrlC);
  session.settle(std::chrono::milliseconds(300));  // time enough to end, if it wrongly would
  EXPECT_TRUE(session.running()) << "ended before a key";
  EXPECT_TRUE(session.screenContains("JULIAN DAY"));
  session.type("z");
  EXPECT_EQ(session.waitExit(), exitedWith(0));
  EXPECT_EQ(session.stderrText(), "");
  EXPECT_TRUE(sameTermios(session.termiosAtStart(), session.termiosNow()));
}

}  // namespace
}  // namespace pk::test
