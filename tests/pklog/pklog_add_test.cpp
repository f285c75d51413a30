// pklog add on real logs: only the measures given change, and a record the diary writes while
// pklog is at work survives it.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include "tests/pklog/pklog_run.hpp"
#include "tests/support/program_screen.hpp"
#include "tests/support/temp_dir.hpp"

namespace pk::test {
namespace {

TEST(PklogAdd, ChangesOnlyTheMeasuresGiven) {
  TempDir dir;
  const RunResult first =
      runPklog(dir.path(), {"--year", "2026", "add", "2026-03-15", "--miles", "5", "--time", "40",
                            "--feel", "7", "--weight", "160"});
  EXPECT_EQ(first.status, 0) << first.err;
  EXPECT_EQ(first.out, "2026-03-15 (day 74): miles 5, time 40, feel 7, weight 160\n");
  // A weigh-in keeps the day's miles; numbers are read as the diary reads them (158.5 is 158,
  // halves to even).
  const RunResult weighIn = runPklog(dir.path(), {"add", "3/15", "--weight", "158.5"});
  EXPECT_EQ(weighIn.status, 0) << weighIn.err;
  EXPECT_TRUE(
      logIs(dir.readFile("training.log"), withWrittenDays("", {{74, {5, 40, 7, 158}}}, 2026)));
  const RunResult same =
      runPklog(dir.path(), {"--year", "2026", "add", "03-15-1999", "--miles", "&H5"});
  EXPECT_EQ(same.out, "2026-03-15 (day 74): miles 5, time 40, feel 7, weight 158 (unchanged)\n");
  // An ISO date is named with its own year, and an older year than the log holds at that day
  // goes to that year's archive: the log's day stays 2026's.
  const RunResult older = runPklog(dir.path(), {"add", "1999-03-15", "--feel", "7"});
  EXPECT_EQ(older.out,
            "1999-03-15 (day 74): miles 0, time 0, feel 7, weight 0 (in training-1999.log: the log "
            "holds a later year there)\n");
  EXPECT_TRUE(
      logIs(dir.readFile("training.log"), withWrittenDays("", {{74, {5, 40, 7, 158}}}, 2026)));
  EXPECT_TRUE(
      logIs(dir.readFile("training-1999.log"), withWrittenDays("", {{74, {0, 0, 7, 0}}}, 1999)));
}

// What check would call a problem is refused before anything is written, with the reason and the
// way to write it anyway; a slash date that the diary and a spreadsheet read apart is refused too.
TEST(PklogAdd, RefusesWhatCheckWouldReportUnlessForced) {
  const struct {
    std::vector<std::string> args;
    std::string said;  // empty: written
  } cases[] = {
      {{"add", "2026-03-15", "--feel", "11"}, "feel 11 is outside 1 to 10 (--force"},
      {{"add", "2026-03-15", "--feel", "-1"}, "feel -1 is outside 1 to 10"},
      {{"add", "2100-01-02", "--miles", "3"}, "2100-01-02 (day 2) is after today (--force"},
      {{"--year", "2100", "add", "3/15", "--miles", "3"}, "2100-03-15 (day 74) is after today"},
      {{"add", "3/15/2026", "--miles", "3"},
       "as month/day/year it is March 15: give it as 2026-03-15"},
      {{"add", "2026-03-15", "--feel", "10", "--weight", "150"}, ""},
      {{"add", "2026-03-15", "--feel", "0"}, ""},  // a day without a feel
      {{"add", "--force", "2026-03-15", "--feel", "11"}, ""},
      {{"add", "--force", "2100-01-02", "--miles", "3"}, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.args));
    TempDir dir;
    const RunResult result = runPklog(dir.path(), c.args);
    if (c.said.empty()) {
      EXPECT_EQ(result.status, 0) << result.err;
      EXPECT_TRUE(dir.readFile("training.log"));
      continue;
    }
    // A date the command line cannot take is a usage error, a value it refuses a data error.
    EXPECT_EQ(result.status, c.args[1] == "3/15/2026" ? 2 : 1);
    EXPECT_EQ(result.err.rfind("pklog: ", 0), 0u) << result.err;
    EXPECT_NE(result.err.find(c.said), std::string::npos) << result.err;
    EXPECT_FALSE(dir.readFile("training.log"));
  }
}

// February 29th shares March 1st's record, as in the diary: add says so, and still sets it.
TEST(PklogAdd, February29thIsNotedAsMarch1stsRecord) {
  TempDir dir;
  const std::string note =
      "pklog: note: February 29th shares its record with March 1st, as in the diary: this sets "
      "March 1st's values too\n";
  const std::pair<std::vector<std::string>, std::string> cases[] = {
      {{"add", "2024-02-29", "--miles", "3"}, note},
      {{"--year", "2024", "add", "2/29", "--miles", "3"}, note},
      {{"add", "2024-03-01", "--miles", "3"}, ""},
      {{"add", "2/28", "--miles", "3"}, ""},
  };
  for (const auto& [args, err] : cases) {
    SCOPED_TRACE(::testing::PrintToString(args));
    const RunResult result = runPklog(dir.path(), args);
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.err, err);
  }
  // A day of 2024, before the last 365, is kept in its year's archive.
  EXPECT_TRUE(logIs(recordOf(*dir.readFile("training-2024.log"), 60),
                    withWrittenDays("", {{60, {3, 0, 0, 0}}}, 2024).substr(59 * kRecordBytes)));
}

TEST(PklogAdd, BadValuesChangeNothing) {
  TempDir dir;
  const std::vector<std::string> cases[] = {
      {"add", "2026-13-01", "--miles", "1"},
      {"add", "1-5", "--miles", "1"},
      {"add", "3/15", "--miles", "40000"},
      {"add", "3/15", "--feel", "seven"},
      {"add", "3/15"},
      {"add", "", "--miles", "1"},
      {"add", "--miles", "1"},
      {"--year", "0", "add", "3/15", "--miles", "1"},
  };
  for (const auto& args : cases) {
    SCOPED_TRACE(::testing::PrintToString(args));
    const RunResult result = runPklog(dir.path(), args);
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(result.err.rfind("pklog: ", 0), 0u) << result.err;
    EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1) << result.err;
    EXPECT_FALSE(dir.readFile("training.log"));
  }
}

// pklog is held just before its write, after it has read the log (and holds its day's lock); the
// diary then enters another day through its own dialogue. Once pklog goes on, both days are in
// the log.
TEST(PklogAdd, ADayTheDiaryWritesMeanwhileIsKept) {
  TempDir dir;
  dir.writeFile("training.log", logBytes(10, {{10, {3, 30, 6, 150}}}));
  const Started pklog =
      startProgram(PKLOG_BINARY, {"add", "1/20", "--miles", "5"}, heldAt(dir.path(), "write"));
  int status = 0;
  ASSERT_EQ(waitpid(pklog.pid, &status, WUNTRACED), pklog.pid);
  ASSERT_TRUE(WIFSTOPPED(status)) << "pklog did not reach its write";

  {
    PtySession diary(inDirectory(dir));
    ASSERT_TRUE(diary.waitFor(fullMenu()));
    ASSERT_TRUE(enterDay(diary, {"1/30", "7", "50", "8", "165"}));
    quitCleanly(diary);
  }

  kill(pklog.pid, SIGCONT);
  const RunResult result = finishProgram(pklog, std::nullopt);
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_TRUE(logIs(dir.readFile("training.log"),
                    withWrittenDays(logBytes(10, {{10, {3, 30, 6, 150}}}),
                                    {{20, {5, 0, 0, 0}}, {30, {7, 50, 8, 165}}})));
}

}  // namespace
}  // namespace pk::test
