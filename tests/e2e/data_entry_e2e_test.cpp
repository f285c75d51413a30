// The real program in a pseudo-terminal: the data-entry dialogue on the screen, the record it
// leaves in training.log byte by byte, today's date as the default, and the faults that end it.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "calendar/day_number.hpp"
#include "tests/support/log_bytes.hpp"
#include "tests/support/program_screen.hpp"
#include "tests/support/pty_session.hpp"

namespace pk::test {
namespace {

// A log holding one record as the diary writes it today: zeros up to it, the four fields
// little-endian, the year stamp after.
std::string logWith(int day, const LogFields& fields) {
  return withDiaryEntry("", day, fields);
}

// The directory's log compared byte by byte with the expected one.
::testing::AssertionResult logIs(const TempDir& dir, std::string_view expected) {
  return pk::test::logIs(dir.readFile(kLogName), expected);
}

using DataEntryE2e = ProgramAtMenu;

TEST_F(DataEntryE2e, QuestionsOnEveryOtherRowThenTheListBelow) {
  ASSERT_TRUE(enterDay(session, {"3/15", "5", "45", "7", "160"}, "e"));

  std::vector<std::string> expected(26, padded(""));
  expected[2] = padded(std::string(kQuestions[0]) + "? 3/15");
  expected[4] = padded(std::string(kQuestions[1]) + "? 5");
  expected[6] = padded(std::string(kQuestions[2]) + "? 45");
  expected[8] = padded(std::string(kQuestions[3]) + "? 7");
  expected[10] = padded(std::string(kQuestions[4]) + "? 160");
  expected[13] = padded(std::string(9, ' ') + std::string(kFunctionsHeading));
  for (int i = 0; i < 6; ++i)
    expected[std::size_t(15 + i)] = padded(std::string(9, ' ') + std::string(kFunctions[i]));
  expected[22] = padded(std::string(kMenuPrompt));
  for (int row = 1; row <= 25; ++row) {
    ASSERT_EQ(session.rowText(row), expected[std::size_t(row)]) << "row " << row << "\n"
                                                                << session.dump();
  }
  EXPECT_TRUE(greenOnBlack(session));
  quitCleanly(session);
}

TEST(DataEntryLogE2e, RecordStoredAtItsDayAndNothingElse) {
  struct Case {
    std::vector<std::string> answers;  // date, miles, time, feel, weight
    int day;
    LogFields stored;
  };
  const Case cases[] = {
      {{"3/15", "5", "45", "7", "160"}, 74, {5, 160, 45, 7}},
      // Rounding halves to even, a based number, and text that holds no number.
      {{"1/1", "6.5", "7.5", "abc", "1.5E1"}, 1, {6, 15, 8, 0}},
      // The extremes, a feel beyond 10, and the highest day the calendar gives.
      {{"12/99", "-1", "32767", "11", "-32768"}, 433, {-1, -32768, 32767, 11}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answers[0]);
    TempDir dir;
    PtySession s(inDirectory(dir));
    ASSERT_TRUE(s.waitFor(menuPrompt(20), kDefaultTimeout, "menu"));
    ASSERT_TRUE(enterDay(s, c.answers));
    quitCleanly(s);
    EXPECT_TRUE(logIs(dir, logWith(c.day, c.stored)));
  }
}

TEST(DataEntryLogE2e, EmptyDateTakesToday) {
  for (const std::string date : {"", "   "}) {
    SCOPED_TRACE("date answer \"" + date + "\"");
    TempDir dir;
    PtySession s(inDirectory(dir));
    ASSERT_TRUE(s.waitFor(menuPrompt(20), kDefaultTimeout, "menu"));
    const int before = todayDayNumber();
    ASSERT_TRUE(enterDay(s, {date, "5", "45", "7", "160"}));
    const int after = todayDayNumber();
    // The default date text is never shown.
    EXPECT_EQ(s.rowText(2), padded(std::string(kQuestions[0]) + "? " + date));
    quitCleanly(s);
    // A run across midnight may take either day.
    const auto onBefore = logIs(dir, logWith(before, {5, 160, 45, 7}));
    EXPECT_TRUE(onBefore || logIs(dir, logWith(after, {5, 160, 45, 7})))
        << "today is day " << before << ": " << onBefore.message();
  }
}

// A second entry that repeats the day of the first and fails must leave the first as it was.
TEST_F(DataEntryE2e, FailingEntryLeavesEarlierRecordsIntact) {
  ASSERT_TRUE(enterDay(session, {"3/15", "5", "45", "7", "160"}));
  ASSERT_TRUE(answerDialogue(session, "E", {"3/15", "6", "40000"}));
  EXPECT_EQ(session.waitExit(), exitedWith(1));
  EXPECT_EQ(session.stderrText(), "Error 6  at pgm-ctr: 201 \n");
  EXPECT_TRUE(logIs(dir, logWith(74, {5, 160, 45, 7})));
}

// Each fault ends the run at once, before any further question, with the report on stderr once the
// terminal is handed back; the log is left as it was before the dialogue.
TEST(DataEntryFaultE2e, FaultEndsTheRunWithItsReport) {
  struct Case {
    const char* name;
    bool logIsDirectory;
    std::vector<std::string> answers;  // the last one is the one that fails
    std::string report;
  };
  const Case cases[] = {
      {"miles overflow", false, {"3/15", "40000"}, "Error 6  at pgm-ctr: 201 "},
      {"weight overflow", false, {"3/15", "5", "45", "7", "1E5"}, "Error 6  at pgm-ctr: 201 "},
      // Day 0 is refused only when the record is written, after the fourth measure.
      {"day 0", false, {"1/0", "5", "45", "7", "160"}, "Error 63  at pgm-ctr: 311 "},
      {"day -9", false, {"1/-9", "5", "45", "7", "160"}, "Error 63  at pgm-ctr: 311 "},
      // The log is opened before the first question: "E" alone is the last thing typed.
      {"log is a directory", true, {}, "Error 75  at pgm-ctr: 302 "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    if (c.logIsDirectory) {
      ASSERT_EQ(::mkdir(dir.file("training.log").c_str(), 0755), 0);
    }
    PtySession s(inDirectory(dir));
    ASSERT_TRUE(s.waitFor(menuPrompt(20), kDefaultTimeout, "menu"));
    ASSERT_TRUE(answerDialogue(s, "E", c.answers));
    EXPECT_EQ(s.waitExit(), exitedWith(1)) << s.dump();
    EXPECT_EQ(s.stderrText(), c.report + "\n");
    EXPECT_FALSE(s.altScreen());
    EXPECT_TRUE(s.cursorVisible());
    EXPECT_TRUE(sameTermios(s.termiosAtStart(), s.termiosNow()));
    if (c.logIsDirectory) {
      EXPECT_TRUE(std::filesystem::is_directory(dir.file("training.log")));
      EXPECT_TRUE(std::filesystem::is_empty(dir.file("training.log")));
    } else {
      EXPECT_TRUE(logIs(dir, ""));
    }
  }
}

// The writer's identity is read at the first write, once, and a run that writes nothing reads
// nothing for it: the start-up pays for no record it does not write.
TEST(DataEntryWriter, TheMachineIdIsReadAtTheFirstWriteOnly) {
  if (std::system("command -v strace >/dev/null") != 0) GTEST_SKIP() << "needs strace";
  const auto opensOfTheId = [](const std::string& trace) {
    int count = 0;
    for (std::size_t at = 0; (at = trace.find("machine-id\"", at)) != std::string::npos; ++at)
      ++count;
    return count;
  };
  TempDir dir;
  // LeakSanitizer cannot run under strace: its leak check is left out there.
  const std::string launcher =
      "env ASAN_OPTIONS=\"$ASAN_OPTIONS:detect_leaks=0\" strace -qq -f -o " + dir.file("trace") +
      " -e trace=openat,open";
  {
    PtySession s(throughShell(dir, "", launcher));
    ASSERT_TRUE(s.waitFor(fullMenu(), kDefaultTimeout, "menu"));
    quitCleanly(s);
  }
  const std::optional<std::string> idle = dir.readFile("trace");
  ASSERT_TRUE(idle);
  EXPECT_NE(idle->find("terminfo"), std::string::npos) << "the trace saw the start-up";
  EXPECT_EQ(opensOfTheId(*idle), 0) << *idle;
  {
    PtySession s(throughShell(dir, "", launcher));
    ASSERT_TRUE(s.waitFor(fullMenu(), kDefaultTimeout, "menu"));
    ASSERT_TRUE(enterDay(s, {"1/5", "7", "56", "8", "150"}));
    ASSERT_TRUE(enterDay(s, {"1/6", "3", "20", "6", "151"}));
    quitCleanly(s);
  }
  const std::optional<std::string> writing = dir.readFile("trace");
  ASSERT_TRUE(writing);
  EXPECT_EQ(opensOfTheId(*writing), 1) << *writing;
  EXPECT_TRUE(logIs(dir, withDiaryEntry(logWith(5, {7, 150, 56, 8}), 6, {3, 151, 20, 6})));
}

}  // namespace
}  // namespace pk::test
