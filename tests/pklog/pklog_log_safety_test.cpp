// pklog's writes against what else happens to the log meanwhile: the diary writing the same day,
// the log renamed over, a closed standard output, a link planted by another user, a run killed
// half-way. pklog is held at the point in question by the test tree's interposer.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "tests/pklog/pklog_run.hpp"
#include "tests/support/program_screen.hpp"
#include "tests/support/record_lock.hpp"
#include "tests/support/temp_dir.hpp"

namespace pk::test {
namespace {

::testing::AssertionResult stopped(const Started& program) {
  int status = 0;
  if (waitpid(program.pid, &status, WUNTRACED) != program.pid || !WIFSTOPPED(status)) {
    return ::testing::AssertionFailure() << "pklog did not reach the point it is held at";
  }
  return ::testing::AssertionSuccess();
}

// pklog has opened the log and is about to lock day 74 for its read and write when the diary
// writes the whole day. pklog then reads the diary's day under its lock and sets only the weight.
TEST(PklogTwoWriters, AWeighInAfterTheDiarysEntryKeepsTheDiarysNumbers) {
  TempDir dir;
  const Started pklog =
      startProgram(PKLOG_BINARY, {"--year", "2026", "add", "3/15", "--weight", "155"},
                   heldAt(dir.path(), "lock"));
  ASSERT_TRUE(stopped(pklog));
  {
    PtySession diary(inDirectory(dir));
    ASSERT_TRUE(diary.waitFor(fullMenu()));
    ASSERT_TRUE(enterDay(diary, {"3/15", "7", "50", "8", "165"}));
    quitCleanly(diary);
  }
  ASSERT_TRUE(logIs(dir.readFile("training.log"), withWrittenDays("", {{74, {7, 50, 8, 165}}})));
  kill(pklog.pid, SIGCONT);
  const RunResult result = finishProgram(pklog, std::nullopt);
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.out, "2026-03-15 (day 74): miles 7, time 50, feel 8, weight 155\n");
  EXPECT_TRUE(
      logIs(dir.readFile("training.log"), withWrittenDays("", {{74, {7, 50, 8, 155}}}, 2026)));
}

// pklog holds day 74's lock, between its read and its write, when the diary stores the day: the
// diary's write waits for pklog's and comes after it, whole.
TEST(PklogTwoWriters, TheDiaryWaitsForTheDayPklogIsWriting) {
  TempDir dir;
  dir.writeFile("training.log", logBytes(74, {{74, {3, 30, 6, 150}}}));
  const Started pklog =
      startProgram(PKLOG_BINARY, {"add", "3/15", "--weight", "155"}, heldAt(dir.path(), "write"));
  ASSERT_TRUE(stopped(pklog));
  PtySession diary(inDirectory(dir));
  ASSERT_TRUE(diary.waitFor(fullMenu()));
  ASSERT_TRUE(answerDialogue(diary, "E", {"3/15", "7", "50", "8", "165"}));
  ASSERT_TRUE(diary.waitFor([](const PtySession& p) { return waitsForALock(p.pid()); },
                            kDefaultTimeout, "the diary waiting for the day's lock"));
  EXPECT_EQ(dir.readFile("training.log"), logBytes(74, {{74, {3, 30, 6, 150}}}));

  kill(pklog.pid, SIGCONT);
  const RunResult result = finishProgram(pklog, std::nullopt);
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_NE(result.out.find("miles 3, time 30, feel 6, weight 155"), std::string::npos)
      << result.out;
  ASSERT_TRUE(diary.waitFor(menuPrompt(22), kDefaultTimeout, "the menu after the entry"));
  quitCleanly(diary);
  EXPECT_TRUE(logIs(dir.readFile("training.log"), withWrittenDays("", {{74, {7, 50, 8, 165}}})));
}

// Another program keeps day 74 locked: pklog waits for it a few seconds, asleep, and writes once it
// is let go within them; kept past them, it stops with one line and writes nothing. Ctrl-C or
// SIGTERM end the wait as they end a command line tool anywhere.
TEST(PklogTwoWriters, ADayAnotherProgramKeepsLockedIsWaitedForAFewSecondsAtMost) {
  const std::string before = logBytes(74, {{74, {3, 30, 6, 150}}});
  const std::vector<std::string> weighIn = {"add", "3/15", "--weight", "155"};
  // 0: the lock let go during the wait.
  for (const int signo : {0, SIGINT, SIGTERM}) {
    SCOPED_TRACE(signo == 0 ? "let go during the wait"
                            : "ended by signal " + std::to_string(signo));
    TempDir dir;
    dir.writeFile("training.log", before);
    RecordLock other(dir.file("training.log"), 74);
    ASSERT_TRUE(other.held());
    const Started pklog =
        startProgram(PKLOG_BINARY, weighIn, RunOptions{dir.path(), std::nullopt, {}, std::nullopt});
    ASSERT_TRUE(waitsForALockWithin(pklog.pid, Millis{2000})) << "pklog never waited for the lock";
    if (signo == 0) {
      EXPECT_TRUE(sleepsThroughASecond(pklog.pid)) << "asleep in the wait";
      other.release();
    } else {
      ::kill(pklog.pid, signo);
    }
    const RunResult result = finishProgram(pklog, std::nullopt);
    if (signo == 0) {
      EXPECT_EQ(result.status, 0) << result.err;
      EXPECT_NE(result.out.find("miles 3, time 30, feel 6, weight 155"), std::string::npos)
          << result.out;
    } else {
      EXPECT_EQ(result.signal, signo) << "killed, as a command line tool is";
      EXPECT_EQ(result.out, "");
      EXPECT_EQ(dir.readFile("training.log"), before);
    }
  }
  {
    SCOPED_TRACE("kept");
    TempDir dir;
    dir.writeFile("training.log", before);
    RecordLock other(dir.file("training.log"), 74);
    ASSERT_TRUE(other.held());
    const RunResult result = runPklog(dir.path(), weighIn);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err,
              "pklog: training.log: locked by another program (record 74 still locked after 5 "
              "seconds)\n");
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(dir.readFile("training.log"), before);
  }
}

// The same day of two years at once: pklog changes last year's values of today's record, holding
// the day's lock between its read and its write, when the diary stores today's entry. The diary
// waits, then keeps last year's day, with pklog's change, in last year's archive before the
// record takes this year's.
TEST(PklogTwoWriters, TheSameDayOfTwoYearsKeepsBothWriters) {
  TempDir dir;
  const StampDay today = todayByClock();
  const int lastYear = today.year - 1;
  dir.writeFile("training.log", withStampedDays("", {{today.day, {3, 30, 6, 150}}}, lastYear));
  // Last year's date of today's record.
  const std::string date = isoDateOfRecord(lastYear, today.day);
  const Started pklog =
      startProgram(PKLOG_BINARY, {"add", date, "--weight", "155"}, heldAt(dir.path(), "write"));
  ASSERT_TRUE(stopped(pklog));
  PtySession diary(inDirectory(dir));
  ASSERT_TRUE(diary.waitFor(fullMenu()));
  ASSERT_TRUE(answerDialogue(diary, "E", {"", "7", "50", "8", "165"}));
  ASSERT_TRUE(diary.waitFor([](const PtySession& p) { return waitsForALock(p.pid()); },
                            kDefaultTimeout, "the diary waiting for the day's lock"));

  kill(pklog.pid, SIGCONT);
  const RunResult result = finishProgram(pklog, std::nullopt);
  EXPECT_EQ(result.status, 0) << result.err;
  ASSERT_TRUE(diary.waitFor(menuPrompt(22), kDefaultTimeout, "the menu after the entry"));
  quitCleanly(diary);
  EXPECT_TRUE(logIs(dir.readFile("training.log"),
                    withWrittenDays("", {{today.day, {7, 50, 8, 165}}}, today.year)));
  EXPECT_TRUE(logIs(dir.readFile("training-" + std::to_string(lastYear) + ".log"),
                    withWrittenDays("", {{today.day, {3, 30, 6, 155}}}, lastYear)));
  const RunResult shown = runPklog(dir.path(), {"show", "--all-years"});
  EXPECT_NE(shown.out.find(date + "  "), std::string::npos) << shown.out;
  EXPECT_NE(shown.out.find("      7    50     8     165\n"), std::string::npos) << shown.out;
}

std::string importOfDays(int first, int last) {
  std::ostringstream csv;
  csv << "date,miles,time,feel,weight\n";
  for (int day = first; day <= last; ++day)
    csv << "1/" << day << "," << day << ",1,1,1\n";
  return csv.str();
}

// Another program copies the log and renames the copy over it while an import writes its records
// (as an editor saving it does): the import is made again in the file now named so.
TEST(PklogLogSafety, AnImportFollowsTheLogRenamedOverIt) {
  TempDir dir;
  dir.writeFile("training.log", logBytes(1, {{1, {9, 9, 9, 9}}}));
  dir.writeFile("in.csv", importOfDays(2, 6));
  const Started pklog =
      startProgram(PKLOG_BINARY, {"import", "in.csv"}, heldAt(dir.path(), "write", 1));
  ASSERT_TRUE(stopped(pklog));
  namespace fs = std::filesystem;
  fs::copy_file(dir.file("training.log"), dir.file("copy"));
  fs::rename(dir.file("copy"), dir.file("training.log"));
  kill(pklog.pid, SIGCONT);
  const RunResult result = finishProgram(pklog, std::nullopt);
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_NE(result.out.find("5 written"), std::string::npos) << result.out;
  std::vector<std::pair<int, Fields>> days;
  for (int day = 2; day <= 6; ++day)
    days.push_back({day, {day, 1, 1, 1}});
  EXPECT_TRUE(
      logIs(dir.readFile("training.log"), withWrittenDays(logBytes(1, {{1, {9, 9, 9, 9}}}), days)));
}

// Started with standard output closed, as a job may be: the report is never written into the log
// that would otherwise take descriptor 1, and the run that could not report fails.
TEST(PklogLogSafety, AClosedStandardOutputIsNeverTheLog) {
  TempDir dir;
  dir.writeFile("training.log", logBytes(2, {{1, {5, 40, 7, 160}}}));
  dir.writeFile("in.csv", "date,miles\n1/1,6\n1/2,3\n");
  const RunResult result = runPklogRedirected(dir.path(), "import --overwrite in.csv >&-");
  // The log is written; its report is not, which is a failure of its own.
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.err,
            "pklog: standard output: the import's report could not be written: Bad file "
            "descriptor\n");
  EXPECT_TRUE(logIs(dir.readFile("training.log"),
                    withWrittenDays("", {{1, {6, 40, 7, 160}}, {2, {3, 0, 0, 0}}})));
}

// As root, in a sticky directory anyone may write, a link another user made to root's file: the
// diary's rule refuses it, and pklog's write changes nothing.
TEST(PklogLogSafety, APlantedLinkInASharedDirectoryIsNotFollowed) {
  if (geteuid() != 0) GTEST_SKIP() << "a link of another user needs root to make";
  TempDir dir;
  ASSERT_EQ(chmod(dir.path().c_str(), 01777), 0);
  const std::string owned(kRecordBytes * 2, 'R');
  TempDir elsewhere;
  elsewhere.writeFile("root-file", owned);
  ASSERT_EQ(symlink(elsewhere.file("root-file").c_str(), dir.file("training.log").c_str()), 0);
  ASSERT_EQ(lchown(dir.file("training.log").c_str(), 65534, 65534), 0);
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"add", "3/15", "--miles", "5"}, {"show"}}) {
    SCOPED_TRACE(args[0]);
    const RunResult result = runPklog(dir.path(), args);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(
        result.err,
        "pklog: training.log: a link another user made in a shared directory; not followed\n");
  }
  EXPECT_EQ(elsewhere.readFile("root-file"), owned);
}

// An import killed while its backup is still a temporary file leaves that file beside the log;
// check names it.
TEST(PklogLogSafety, CheckNamesATemporaryFileAKilledRunLeft) {
  TempDir dir;
  const std::string log = logBytes(1, {{1, {1, 1, 1, 1}}});
  dir.writeFile("training.log", log);
  dir.writeFile("in.csv", importOfDays(2, 3));
  const Started pklog =
      startProgram(PKLOG_BINARY, {"import", "in.csv"}, heldAt(dir.path(), "link"));
  ASSERT_TRUE(stopped(pklog));
  kill(pklog.pid, SIGKILL);
  finishProgram(pklog, std::nullopt);
  std::string left;
  for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
    const std::string name = entry.path().filename().string();
    if (name.rfind(".pklog-", 0) == 0) left = name;
  }
  ASSERT_FALSE(left.empty()) << "no temporary file was left";

  const RunResult checked = runPklog(dir.path(), {"check"});
  EXPECT_EQ(checked.status, 1);
  EXPECT_NE(checked.out.find("\n./" + left +
                             ": a temporary file of a pklog that did not finish; remove it\n"),
            std::string::npos)
      << checked.out;
  EXPECT_EQ(dir.readFile("training.log"), log);
}

}  // namespace
}  // namespace pk::test
