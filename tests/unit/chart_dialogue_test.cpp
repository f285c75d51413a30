// Tests of the chart dialogue with scripted keys, run against a real log in a temporary directory:
// the window read into the measure tables, the chart drawn from it, the key wait.
#include "app/chart_dialogue.hpp"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <deque>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "app/run_state.hpp"
#include "calendar/today_text.hpp"
#include "charts/chart_window.hpp"
#include "charts/measure_history.hpp"
#include "console/console_exit.hpp"
#include "console/key_press.hpp"
#include "console/text_console.hpp"
#include "log/record_format.hpp"
#include "log/system_calls.hpp"
#include "log/training_log.hpp"
#include "tests/support/log_bytes.hpp"
#include "tests/support/temp_dir.hpp"

namespace pk {
namespace {

constexpr std::uint8_t kEnter = 13;
constexpr int kDownArrow = 25;
constexpr int kBlock = 219;

// Keys that "arrive" in batches: each blocking fetch delivers the next batch. Polls that find
// nothing are counted, so a wait that spins instead of blocking shows (and cannot hang).
struct KeyScript {
  std::deque<std::vector<KeyPress>> batches;
  int blockingFetches = 0;
  int emptyPolls = 0;
  bool logOpenAtFirstFetch = false;
  bool logFileAtFirstFetch = false;
  bool logOpenAtLastFetch = false;
};

ConsoleIo::FetchResult scriptedFetch(void* context, std::deque<KeyPress>& queue, bool wait) {
  auto& script = *static_cast<KeyScript*>(context);
  if (!wait) {
    if (++script.emptyPolls > 1000) return {ConsoleIo::Fetch::EndOfInput};
    return {};
  }
  if (script.blockingFetches++ == 0) {
    script.logOpenAtFirstFetch = TrainingLog::isOpen();
    script.logFileAtFirstFetch = std::filesystem::exists(kLogFileName);
  }
  script.logOpenAtLastFetch = TrainingLog::isOpen();
  if (script.batches.empty()) return {ConsoleIo::Fetch::EndOfInput};
  for (const KeyPress& key : script.batches.front()) {
    queue.push_back(key);
  }
  script.batches.pop_front();
  return {};
}

std::vector<KeyPress> typed(std::string_view text) {
  std::vector<KeyPress> keys;
  for (char c : text) {
    keys.push_back(characterKey(static_cast<std::uint8_t>(c)));
  }
  keys.push_back(characterKey(kEnter));
  return keys;
}

// Fixed todays: day 185 and day 100.
LocalDate independenceDay() {
  return {1990, 7, 4};
}
LocalDate aprilTenth() {
  return {1991, 4, 10};
}

class ChartDialogue : public ::testing::Test {
 protected:
  void SetUp() override { startRun(); }
  void TearDown() override { resetRunState(); }

  // A fresh run state whose keys come from the script and whose today is `today_`.
  void startRun() {
    Seams seams;
    seams.console.context = &script_;
    seams.console.fetchKeys = scriptedFetch;
    seams.dateSource = today_;
    resetRunState(seams);
  }

  // The log's bytes as the test kit builds them, not through the log under test.
  void writeLog(const std::vector<std::pair<DayNumber, DayRecord>>& days) {
    std::string log;
    for (const auto& [day, r] : days)
      log = test::withDay(std::move(log), day, {r.miles, r.weight, r.time, r.feel});
    scratch_.writeFile(test::kLogName, log);
  }

  // Runs the dialogue with keys that arrive as the script says.
  void runScripted(Measure measure) { runChartDialogue(measure); }

  // Rows 1 to 22 of a bar column: blocks counted from the bottom, or -1 for a down arrow alone.
  static int barHeight(int column) {
    const TextConsole& console = theConsole();
    if (console.cell(22, column).character == kDownArrow) {
      for (int row = 1; row <= 21; ++row) {
        if (console.cell(row, column).character != ' ') return -99;
      }
      return -1;
    }
    int height = 0;
    while (height < 22 && console.cell(22 - height, column).character == kBlock) {
      ++height;
    }
    for (int row = 1; row <= 22 - height; ++row) {
      if (console.cell(row, column).character != ' ') return -99;
    }
    return height;
  }

  KeyScript script_;
  // A date no test charts: an answer that is not empty must not end up on today.
  DateSource today_ = independenceDay;

  test::CurrentTempDir scratch_;
};

// The miles that give window position k a bar of height k + 1.
std::int16_t milesForPosition(int position) {
  return static_cast<std::int16_t>(18 + 2 * position);
}

TEST_F(ChartDialogue, ChartsTheWindowWrittenToTheLog) {
  std::vector<std::pair<DayNumber, DayRecord>> days;
  for (int position = 0; position < kWindowLength; ++position) {
    const auto k = static_cast<std::int16_t>(position);
    days.push_back({static_cast<DayNumber>(80 + position),
                    {milesForPosition(position), static_cast<std::int16_t>(1000 + k),
                     static_cast<std::int16_t>(2000 + k), static_cast<std::int16_t>(3000 + k)}});
  }
  days.push_back({79, {60, 1, 1, 1}});
  days.push_back({101, {60, 1, 1, 1}});
  writeLog(days);
  script_.batches = {typed("4/10"), {characterKey(' ')}};

  runScripted(Measure::Miles);

  for (int position = 0; position < kWindowLength; ++position) {
    const auto day = static_cast<std::size_t>(80 + position);
    EXPECT_EQ(measureHistory.miles[day], milesForPosition(position)) << day;
    EXPECT_EQ(measureHistory.weight[day], 1000 + position) << day;
    EXPECT_EQ(measureHistory.time[day], 2000 + position) << day;
    EXPECT_EQ(measureHistory.feel[day], 3000 + position) << day;
    EXPECT_EQ(barHeight(windowColumn(position)), position + 1) << "position " << position;
  }
  EXPECT_EQ(measureHistory.miles[79], 0);
  EXPECT_EQ(measureHistory.miles[101], 0);
  EXPECT_EQ(theConsole().rowText(24).substr(14, 57),
            "*81   *83   *85   *87   *89   *91   *93   *95   *97   *99");
  EXPECT_EQ(theConsole().rowText(8).substr(5, 1), "M");
  EXPECT_FALSE(TrainingLog::isOpen());
  EXPECT_TRUE(theConsole().keyQueue().empty());
}

TEST_F(ChartDialogue, EndDayFiveReadsTheEndOfTheYearThenItsFirstDays) {
  // The window of day 5 is 350 to 365, then 1 to 5.
  auto positionOf = [](int day) { return day >= 350 ? day - 350 : day + 15; };
  std::vector<std::pair<DayNumber, DayRecord>> days;
  // With the days just outside the window written too, to show they are not read.
  for (int day = 1; day <= 365; ++day) {
    if (day > 10 && day < 340) continue;
    const bool inWindow = day >= 350 || day <= 5;
    const std::int16_t miles = inWindow ? milesForPosition(positionOf(day)) : 61;
    days.push_back({static_cast<DayNumber>(day), {miles, 160, 90, 5}});
  }
  writeLog(days);
  for (HistoryTable* table : {&measureHistory.miles, &measureHistory.weight, &measureHistory.time,
                              &measureHistory.feel}) {
    std::fill(table->begin(), table->end(), std::int16_t{-7});
  }
  script_.batches = {typed("1/5"), {characterKey('q')}};

  runScripted(Measure::Miles);

  for (int day = 0; day < kHistoryDays; ++day) {
    const bool inWindow = (day >= 350 && day <= 365) || (day >= 1 && day <= 5);
    const auto entry = static_cast<std::size_t>(day);
    if (inWindow) {
      EXPECT_EQ(measureHistory.miles[entry], milesForPosition(positionOf(day))) << day;
      EXPECT_EQ(measureHistory.weight[entry], 160) << day;
      EXPECT_EQ(measureHistory.time[entry], 90) << day;
      EXPECT_EQ(measureHistory.feel[entry], 5) << day;
    } else {
      ASSERT_EQ(measureHistory.miles[entry], -7) << day;
      ASSERT_EQ(measureHistory.weight[entry], -7) << day;
      ASSERT_EQ(measureHistory.time[entry], -7) << day;
      ASSERT_EQ(measureHistory.feel[entry], -7) << day;
    }
  }
  for (int position = 0; position < kWindowLength; ++position) {
    EXPECT_EQ(barHeight(windowColumn(position)), position + 1) << "position " << position;
  }
  EXPECT_EQ(theConsole().rowText(24).substr(14, 57),
            "351   353   355   357   359   361   363   365   **2   **4");
}

TEST_F(ChartDialogue, HighestEndDayIsChartedFromTheDaysPastTheYear) {
  writeLog({{413, {20, 0, 0, 0}}, {433, {40, 0, 0, 0}}});
  script_.batches = {typed("12/99"), {characterKey(' ')}};

  runScripted(Measure::Miles);

  EXPECT_EQ(measureHistory.miles[413], 20);
  EXPECT_EQ(measureHistory.miles[433], 40);
  EXPECT_EQ(barHeight(windowColumn(0)), 2);
  EXPECT_EQ(barHeight(windowColumn(20)), 12);
  for (int position = 1; position < 20; ++position) {
    EXPECT_EQ(barHeight(windowColumn(position)), -1) << "position " << position;
  }
  EXPECT_EQ(theConsole().rowText(24).substr(14, 57),
            "414   416   418   420   422   424   426   428   430   432");
  EXPECT_FALSE(TrainingLog::isOpen());
}

TEST_F(ChartDialogue, MissingLogIsCreatedEmptyBeforeTheQuestionAndChartsAllArrowsDown) {
  for (Measure measure : {Measure::Miles, Measure::Time, Measure::Weight, Measure::Health}) {
    SCOPED_TRACE(static_cast<int>(measure));
    std::filesystem::remove(kLogFileName);
    script_ = KeyScript{};
    startRun();
    script_.batches = {typed("4/10"), {characterKey(' ')}};

    runScripted(measure);

    EXPECT_TRUE(script_.logOpenAtFirstFetch);
    EXPECT_TRUE(script_.logFileAtFirstFetch);
    ASSERT_TRUE(std::filesystem::exists(kLogFileName));
    EXPECT_EQ(std::filesystem::file_size(kLogFileName), 0u);
    for (int position = 0; position < kWindowLength; ++position) {
      EXPECT_EQ(barHeight(windowColumn(position)), -1) << "position " << position;
    }
    EXPECT_FALSE(TrainingLog::isOpen());
  }
}

TEST_F(ChartDialogue, EmptyAnswerChartsTheWindowEndingToday) {
  today_ = aprilTenth;
  for (std::string_view answer : {"", "   "}) {
    SCOPED_TRACE(std::string("answer '") + std::string(answer) + "'");
    script_ = KeyScript{};
    startRun();
    script_.batches = {typed(answer), {characterKey(' ')}};

    runScripted(Measure::Weight);

    EXPECT_EQ(theConsole().rowText(24).substr(14, 57),
              "*81   *83   *85   *87   *89   *91   *93   *95   *97   *99");
  }
}

TEST_F(ChartDialogue, KeyWaitTakesExactlyOneKeyAndLeavesTheRestQueued) {
  struct Case {
    const char* name;
    std::deque<std::vector<KeyPress>> batches;
    KeyPress left;
    bool waitBlocks;
  };
  std::vector<KeyPress> typedAhead = typed("4/10");
  typedAhead.push_back(characterKey('a'));
  typedAhead.push_back(extendedKey(scan::kUp));
  std::vector<KeyPress> extendedAhead = typed("4/10");
  extendedAhead.push_back(extendedKey(scan::kLeft));
  extendedAhead.push_back(characterKey('b'));
  const Case cases[] = {
      {"typed ahead, ordinary first", {typedAhead}, extendedKey(scan::kUp), false},
      {"typed ahead, extended first", {extendedAhead}, characterKey('b'), false},
      {"arriving during the wait",
       {typed("4/10"), {extendedKey(scan::kF1), characterKey('c')}},
       characterKey('c'),
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    script_ = KeyScript{};
    startRun();
    script_.batches = c.batches;

    runScripted(Measure::Health);

    ASSERT_EQ(theConsole().keyQueue().size(), 1u);
    EXPECT_EQ(theConsole().keyQueue().front(), c.left);
    EXPECT_FALSE(TrainingLog::isOpen());
    // The wait blocks for its key instead of polling round and round, with the log still open.
    EXPECT_LT(script_.emptyPolls, 5);
    EXPECT_EQ(script_.blockingFetches, c.waitBlocks ? 2 : 1);
    EXPECT_TRUE(!c.waitBlocks || script_.logOpenAtLastFetch);
  }
}

// The reads of the log, as (offset, size), through the system-call seam.
struct Transfer {
  off_t offset;
  std::size_t size;
  friend bool operator==(const Transfer&, const Transfer&) = default;
};
std::vector<Transfer> transfers;

ssize_t countedPread(int fd, void* buffer, size_t size, off_t offset) {
  transfers.push_back({offset, size});
  return realSystemCalls().pread(fd, buffer, size, offset);
}

void PrintTo(const Transfer& transfer, std::ostream* out) {
  *out << "{record " << transfer.offset / kRecordSize + 1 << ", " << transfer.size << " bytes}";
}

// The window's records come in one transfer, two where the window wraps, whatever the log holds
// there: a record cut short keeps its bytes, and records past the end read as zeros.
TEST_F(ChartDialogue, WindowIsReadInOneTransferOrTwoWhereItWraps) {
  constexpr std::size_t kRecord = kRecordSize;
  struct Case {
    const char* answer;
    int logDays;  // days 1 to logDays written
    bool cut;     // the last one cut to its first byte
    std::vector<Transfer> reads;
    std::vector<std::pair<int, std::int16_t>> miles;  // table entry and the miles read there
  };
  const Case cases[] = {
      {"4/10", 365, false, {{79 * kRecord, 21 * kRecord}}, {{80, 80}, {100, 100}}},
      {"1/5", 365, false, {{349 * kRecord, 16 * kRecord}, {0, 5 * kRecord}}, {{350, 350}, {5, 5}}},
      // The log ends inside the window: the read comes short, and one more finds the end.
      {"12/99",
       420,
       true,
       {{412 * kRecord, 21 * kRecord}, {419 * kRecord + 1, 14 * kRecord - 1}},
       {{419, 419}, {420, 420 & 0xff}, {421, 0}, {433, 0}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answer);
    std::string log;
    for (int day = 1; day <= c.logDays; ++day) {
      log = test::withDay(std::move(log), static_cast<DayNumber>(day),
                          {static_cast<std::int16_t>(day), 160, 90, 5});
    }
    if (c.cut) log.resize(static_cast<std::size_t>(c.logDays - 1) * kRecord + 1);
    scratch_.writeFile(test::kLogName, log);
    script_ = KeyScript{};
    startRun();
    script_.batches = {typed(c.answer), {characterKey(' ')}};
    SystemCalls calls = realSystemCalls();
    calls.pread = countedPread;
    setSystemCalls(calls);
    transfers.clear();

    runScripted(Measure::Miles);
    setSystemCalls(realSystemCalls());

    EXPECT_EQ(transfers, c.reads);
    for (const auto& [entry, miles] : c.miles)
      EXPECT_EQ(measureHistory.miles[static_cast<std::size_t>(entry)], miles) << entry;
  }
}

}  // namespace
}  // namespace pk
