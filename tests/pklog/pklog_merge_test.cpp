// pklog merge on real files: two machines' copies merged each way end as the same files, a day of
// another year moves to its archive, the base merges measure by measure, a record without a
// write time is kept and reported, a dry run writes nothing, and the reads and syncs it makes.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "log/archive_name.hpp"
#include "tests/pklog/pklog_run.hpp"
#include "tests/support/record_lock.hpp"
#include "tests/support/temp_dir.hpp"

namespace pk::test {
namespace {

// Sorted because a directory iterator promises no order, and callers compare the result with whole
// lists. The order is by bytes, so '-' sorts before '.': training-2024.log would come before
// training.log.
std::vector<std::string> namesIn(const TempDir& dir) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
    names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

std::vector<std::string> backupsIn(const TempDir& dir) {
  std::vector<std::string> backups;
  const std::regex backup(R"(training-(\d{4}-)?\d{8}-\d{6}\.log)");
  for (const std::string& name : namesIn(dir))
    if (std::regex_match(name, backup)) backups.push_back(name);
  return backups;
}

// For the steps that prepare a test: a failure is recorded with the program's error output, but
// the test goes on.
void expectRun(const TempDir& dir, const std::vector<std::string>& args) {
  const RunResult run = runPklog(dir.path(), args);
  EXPECT_EQ(run.status, 0) << run.err;
}

// Two machines that began from one log: the laptop's and the desktop's.
class PklogMerge : public ::testing::Test {
 protected:
  // Leaves two logs that differ in record 74 alone: 2026 on the laptop, 2025 on the desktop. The
  // record number says only the day of the year, so both years' 15 March (31 + 28 + 15 = 74) want
  // the same place in training.log. The day lists here run miles, time, feel, weight; LogFields
  // further down runs miles, weight, time, feel.
  void SetUp() override {
    const std::string common =
        withStampedDays("", {{1, {4, 30, 6, 150}}, {74, {3, 30, 6, 150}}}, 2026);
    laptop_.writeFile("training.log", common);
    // The desktop's record 74 holds 2025's values, which the laptop's 2026 took over there.
    desktop_.writeFile("training.log", withStampedDays(common, {{74, {2, 20, 5, 140}}}, 2025));
  }
  // The program runs in the directory of `into`, so the training.log there is the one merged into,
  // and the other log is named by its path. The status is left to the caller, since some merges
  // are also checked for what they print.
  RunResult merge(const TempDir& into, const TempDir& from, std::vector<std::string> more = {}) {
    std::vector<std::string> args{"merge", from.file("training.log")};
    args.insert(args.end(), more.begin(), more.end());
    return runPklog(into.path(), args);
  }
  // GoogleTest builds a new fixture object for each test, so no test sees files that another one
  // left.
  TempDir laptop_, desktop_;
};

// The first merge gives the laptop day 6 and puts the desktop's 2025 record 74 in an archive, as
// the laptop's own record 74 is of 2026. The merge back must then bring the desktop day 5, 2026's
// record 74 and the same archive, which makes both directories' logs equal byte for byte.
TEST_F(PklogMerge, BothMachinesEndWithTheSameFilesAndNoDayLost) {
  expectRun(laptop_, {"add", "2026-01-05", "--miles", "5"});
  expectRun(desktop_, {"add", "2026-01-06", "--miles", "6"});
  const RunResult there = merge(laptop_, desktop_);
  ASSERT_EQ(there.status, 0) << there.err;
  EXPECT_NE(there.out.find("taken: 2026-01-06 (day 6): miles 6, time 0, feel 0, weight 0 from " +
                           desktop_.file("training.log")),
            std::string::npos)
      << there.out;
  EXPECT_NE(there.out.find("moved: 2025-03-15 (day 74) from training.log to training-2025.log"),
            std::string::npos)
      << there.out;
  EXPECT_EQ(backupsIn(laptop_).size(), 1u) << "the log's backup, before the first write";
  const RunResult back = merge(desktop_, laptop_);
  ASSERT_EQ(back.status, 0) << back.err;
  for (const char* name : {"training.log", "training-2025.log"}) {
    SCOPED_TRACE(name);
    // Two missing files would compare equal as empty optionals, so the file must be shown to exist
    // first.
    ASSERT_TRUE(laptop_.readFile(name));
    EXPECT_EQ(laptop_.readFile(name), desktop_.readFile(name));
  }
  // The records as their writers left them, the stamps included.
  const std::optional<std::string> log = laptop_.readFile("training.log");
  ASSERT_TRUE(log);
  const std::optional<std::string> desktopsDay6 = recordOf(*log, 6);
  // Days 5 and 6 were written by the running program, at a time the test cannot know beforehand,
  // so they go through logIs; record 74 and the archive came from the fixture and are compared
  // byte for byte.
  EXPECT_TRUE(logIs(recordOf(*log, 5), writtenRecordBytes({5, 0, 0, 0}, 2026)));
  EXPECT_TRUE(logIs(desktopsDay6, writtenRecordBytes({6, 0, 0, 0}, 2026)));
  // The fixture's {3, 30, 6, 150} in LogFields order: miles 3, weight 150, time 30, feel 6.
  EXPECT_EQ(recordOf(*log, 74), stampedRecordBytes({3, 150, 30, 6}, 2026));
  EXPECT_EQ(laptop_.readFile("training-2025.log"),
            withStampedDays("", {{74, {2, 20, 5, 140}}}, 2025));
  // Merged again: nothing left to do, nothing written, no backup.
  const RunResult again = merge(laptop_, desktop_);
  // The whole output is compared, so a repeated merge may not report a day as taken or moved
  // either.
  EXPECT_EQ(again.out, "0 records changed\n");
  EXPECT_EQ(backupsIn(laptop_).size(), 1u);
}

// With no base to show which measure each side changed, one record is kept whole. The pattern
// takes either weight as the winner, because the two adds run moments apart; what counts is that
// the merge back picks the same one.
TEST_F(PklogMerge, ADayBothChangedKeepsTheLaterWriteAndSaysSo) {
  expectRun(laptop_, {"add", "2026-01-01", "--weight", "148"});
  expectRun(desktop_, {"add", "2026-01-01", "--weight", "147"});
  const RunResult run = merge(laptop_, desktop_);
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_TRUE(std::regex_search(
      run.err, std::regex("pklog: merge: 2026-01-01 \\(day 1\\): the copies differ; kept miles "
                          "4, time 30, feel 6, weight 14[78] \\(written [-0-9]+ [:0-9]+ UTC\\), "
                          "not miles 4, time 30, feel 6, weight 14[78] \\(written ")))
      << run.err;
  ASSERT_EQ(merge(desktop_, laptop_).status, 0);
  EXPECT_EQ(laptop_.readFile("training.log"), desktop_.readFile("training.log"));
}

TEST_F(PklogMerge, WithTheBaseAWeightOnOneMachineAndMilesOnTheOtherBothStay) {
  TempDir base;
  // Copied before either add, so that the base holds day 1 as both machines began with it: miles
  // 4, weight 150, time 30, feel 6.
  base.writeFile("training.log", *laptop_.readFile("training.log"));
  expectRun(laptop_, {"add", "2026-01-01", "--weight", "148"});
  expectRun(desktop_, {"add", "2026-01-01", "--miles", "9"});
  const std::vector<std::string> withBase{"--base", base.file("training.log")};
  const RunResult run = merge(laptop_, desktop_, withBase);
  ASSERT_EQ(run.status, 0) << run.err;
  // The same day changed on both sides, yet there is nothing to report: one side changed weight
  // only, the other miles only.
  EXPECT_EQ(run.err, "") << "no measure changed both ways";
  ASSERT_EQ(merge(desktop_, laptop_, withBase).status, 0);
  // Miles 9 is the desktop's change, weight 148 the laptop's; time 30 and feel 6 are as in the
  // base.
  EXPECT_EQ(fieldsOf(*laptop_.readFile("training.log"), 1), (LogFields{9, 148, 30, 6}));
  EXPECT_EQ(laptop_.readFile("training.log"), desktop_.readFile("training.log"));
}

// Without a write time on one side there is no later write to choose. The record that has one is
// kept, miles 8, and the laptop's miles 7 must survive in the backup, whose bytes are compared
// with the whole log as it stood before the merge.
TEST_F(PklogMerge, ARecordWithoutAWriteTimeIsReportedAndKeptInTheBackup) {
  // Day 2 as the diary wrote it before write times, on the laptop; the desktop's pklog since.
  const std::string before = withDay(*laptop_.readFile("training.log"), 2, {7, 0, 0, 0});
  laptop_.writeFile("training.log", before);
  expectRun(desktop_, {"add", "2026-01-02", "--miles", "8"});
  const RunResult run = merge(laptop_, desktop_);
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.err.find("2026-01-02 (day 2): the copies differ; kept miles 8"), std::string::npos)
      << run.err;
  EXPECT_NE(run.err.find("one has no write time; the other stays in the backup"), std::string::npos)
      << run.err;
  EXPECT_EQ(fieldsOf(*laptop_.readFile("training.log"), 2), (LogFields{8, 0, 0, 0}));
  const std::vector<std::string> backups = backupsIn(laptop_);
  ASSERT_EQ(backups.size(), 1u);
  EXPECT_EQ(laptop_.readFile(backups[0]), before) << "the laptop's day 2, kept";
}

TEST_F(PklogMerge, ARecordTheDiaryKeepsLockedIsWaitedForBeforeAnythingIsRead) {
  expectRun(desktop_, {"add", "2026-01-06", "--miles", "6"});
  const std::optional<std::string> before = laptop_.readFile("training.log");
  // Taken before the merge starts, or the merge could finish first. The lock is on record 74,
  // while the day to be taken is 6, so a merge that waited only for the record it takes would
  // write too early and be caught.
  RecordLock diary(laptop_.file("training.log"), 74);
  ASSERT_TRUE(diary.held());
  // Started without waiting for its end: a call that waited would hang, since the merge waits for
  // a lock that this test releases only later.
  const Started merging = startProgram(PKLOG_BINARY, {"merge", desktop_.file("training.log")},
                                       RunOptions{laptop_.path(), std::nullopt, {}, std::nullopt});
  // Time enough for a merge that ignored the lock to have written day 6.
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  EXPECT_EQ(laptop_.readFile("training.log"), before) << "written while the diary held day 74";
  diary.release();
  const RunResult run = finishProgram(merging, std::nullopt);
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(fieldsOf(*laptop_.readFile("training.log"), 6), (LogFields{6, 0, 0, 0}));
}

TEST_F(PklogMerge, ADryRunSaysWhatWouldChangeAndWritesNothing) {
  expectRun(desktop_, {"add", "2026-01-06", "--miles", "6"});
  const std::optional<std::string> before = laptop_.readFile("training.log");
  const RunResult run = merge(laptop_, desktop_, {"--dry-run"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.out.find("taken: 2026-01-06 (day 6)"), std::string::npos) << run.out;
  // The two are day 6, new to the laptop, and the desktop's 2025 record 74, which would go to the
  // archive.
  EXPECT_NE(run.out.find("2 records would change\n"), std::string::npos) << run.out;
  EXPECT_EQ(laptop_.readFile("training.log"), before);
  // Neither a backup nor training-2025.log may appear.
  EXPECT_EQ(namesIn(laptop_), (std::vector<std::string>{"training.log"}));
}

TEST_F(PklogMerge, ACopyThatIsTheLogItselfOrMissingIsRefused) {
  const RunResult self = runPklog(laptop_.path(), {"merge", "training.log"});
  EXPECT_EQ(self.status, 1);
  EXPECT_EQ(self.err, "pklog: training.log is the log itself: nothing to merge\n");
  const RunResult missing = runPklog(laptop_.path(), {"merge", "nowhere.log"});
  EXPECT_EQ(missing.status, 1);
  EXPECT_NE(missing.err.find("nowhere.log"), std::string::npos) << missing.err;
  // Both refusals come before any backup is made.
  EXPECT_EQ(namesIn(laptop_), (std::vector<std::string>{"training.log"}));
}

TEST_F(PklogMerge, ConflictCopiesAreMergedIntoTheirFilesThenRemovedAndKept) {
  // A synced folder's copies: of the log (the desktop's) and of an archive of 2024.
  const std::string logCopy = "training.sync-conflict-20261230-101500-ABCDEFG.log";
  const std::string archiveCopy = "training-2024.sync-conflict-20261230-101501-ABCDEFG.log";
  expectRun(desktop_, {"add", "2026-01-06", "--miles", "6"});
  laptop_.writeFile(logCopy, *desktop_.readFile("training.log"));
  // The laptop has no archive of 2024 yet, so merging this copy has to create one.
  laptop_.writeFile(archiveCopy, withStampedDays("", {{3, {1, 0, 0, 0}}}, 2024));
  const RunResult checked = runPklog(laptop_.path(), {"check"});
  EXPECT_NE(checked.out.find(logCopy + ": a conflict copy of training.log"), std::string::npos)
      << checked.out;
  const RunResult dry = runPklog(laptop_.path(), {"merge", "--conflicts", "--dry-run"});
  ASSERT_EQ(dry.status, 0) << dry.err;
  // The dry run leaves both copies under their names, for the real merge below to find.
  EXPECT_EQ(namesIn(laptop_), (std::vector<std::string>{archiveCopy, "training.log", logCopy}));
  const RunResult run = runPklog(laptop_.path(), {"merge", "--conflicts"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.out.find("removed: " + logCopy), std::string::npos) << run.out;
  const std::optional<std::string> log = laptop_.readFile("training.log");
  EXPECT_EQ(fieldsOf(*log, 6), (LogFields{6, 0, 0, 0}));
  // The log's copy carries the desktop's 2025 record 74, which goes to its archive as in a merge
  // by path.
  EXPECT_EQ(laptop_.readFile("training-2025.log"),
            withStampedDays("", {{74, {2, 20, 5, 140}}}, 2025));
  EXPECT_EQ(laptop_.readFile("training-2024.log"), withStampedDays("", {{3, {1, 0, 0, 0}}}, 2024));
  // The copies are gone from their names, each kept beside the backups.
  const std::vector<std::string> names = namesIn(laptop_);
  EXPECT_EQ(std::count(names.begin(), names.end(), logCopy), 0);
  EXPECT_EQ(std::count(names.begin(), names.end(), archiveCopy), 0);
  // Each kept as a backup of the file it is a copy of (the line before its removal names it),
  // with no conflict mark that a synced folder would count among its own copies and delete the
  // oldest of.
  const std::pair<std::string, std::string> kept[] = {
      {logCopy, *desktop_.readFile("training.log")},
      {archiveCopy, withStampedDays("", {{3, {1, 0, 0, 0}}}, 2024)}};
  for (const auto& [copy, bytes] : kept) {
    const std::size_t removed = run.out.find("\nremoved: " + copy + "\n");
    ASSERT_NE(removed, std::string::npos) << run.out;
    // Searches backwards from the removal for the nearest backup line. The text sought is 11
    // characters long, newline and "./" included, so the name starts at line + 11 and ends at the
    // newline where `removed` points. With line at 100 and removed at 139 the name is the 28
    // characters from 111 on. A line in between would become part of the name and fail
    // isBackupName.
    const std::size_t line = run.out.rfind("\nbackup: ./", removed - 1);
    ASSERT_NE(line, std::string::npos) << run.out;
    const std::string backup = run.out.substr(line + 11, removed - line - 11);
    EXPECT_TRUE(isBackupName("training.log", backup)) << backup;
    EXPECT_EQ(laptop_.readFile(backup), bytes) << backup;
  }
  for (const std::string& name : names)
    EXPECT_EQ(name.find(".sync-conflict-"), std::string::npos) << name;
  // The backups kept from the copies must not be taken for conflict copies by a later check.
  EXPECT_EQ(runPklog(laptop_.path(), {"check"}).out.find("conflict copy"), std::string::npos);
}

// Each machine imported a watch's file of its own, and both the same one: the records of
// activities merge by the activities' key, the day's record with the log.
TEST(PklogMergeActivities, EachMachinesActivitiesAreAddedOnceByTheirKey) {
  // The desktop imports both files and the laptop only test.tcx, so the desktop's list, read
  // before any merge, is already what both should end with. The 7 activities added are therefore
  // those of the gpx file alone.
  const std::string samples = PKLOG_SAMPLES;
  TempDir laptop, desktop;
  expectRun(laptop, {"import", "--sport", "all", samples + "/tcx/test.tcx"});
  expectRun(desktop, {"import", "--sport", "all", samples + "/gpx/cerknicko-jezero.gpx"});
  expectRun(desktop, {"import", "--sport", "all", samples + "/tcx/test.tcx"});
  const auto listed = [](const TempDir& dir) { return runPklog(dir.path(), {"activities"}).out; };
  const std::string desktops = listed(desktop);
  // Comes before the real merge, which must still find the same 7 to add.
  const RunResult dry =
      runPklog(laptop.path(), {"merge", "--dry-run", desktop.file("training.log")});
  EXPECT_NE(dry.out.find("7 activities would be added to"), std::string::npos) << dry.out;
  const RunResult run = runPklog(laptop.path(), {"merge", desktop.file("training.log")});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.out.find("7 activities added to training.activities.sqlite"), std::string::npos)
      << run.out;
  // The same list on both: test.tcx's run once, not twice.
  EXPECT_EQ(listed(laptop), desktops);
  const RunResult again = runPklog(desktop.path(), {"merge", laptop.file("training.log")});
  // The laptop now holds nothing that the desktop lacks, so no line about added activities is
  // printed.
  EXPECT_EQ(again.out.find("activities added"), std::string::npos) << again.out;
  // Compared only after the merge back. Both machines imported test.tcx in runs of their own, and
  // the two merges must settle on the same bytes for its day.
  for (const char* name : {"training-2010.log", "training-2012.log"})
    EXPECT_EQ(laptop.readFile(name), desktop.readFile(name)) << name;

  // A synced folder's copy of the record: merged the same way, then kept under another name.
  TempDir third;
  expectRun(third, {"import", "--sport", "all", samples + "/tcx/sup_activity_1.tcx"});
  const std::string copy = "training.activities.sync-conflict-20261230-101500-ABCDEFG.sqlite";
  // Only the record of activities is copied, without the third machine's logs.
  std::filesystem::copy_file(third.file("training.activities.sqlite"), laptop.file(copy));
  const RunResult conflicts = runPklog(laptop.path(), {"merge", "--conflicts"});
  ASSERT_EQ(conflicts.status, 0) << conflicts.err;
  EXPECT_NE(conflicts.out.find("1 activity added"), std::string::npos) << conflicts.out;
  const std::vector<std::string> names = namesIn(laptop);
  EXPECT_EQ(std::count(names.begin(), names.end(), copy), 0);
  // The kept name has "merged" in place of "sync-conflict", with the date, time and letters
  // unchanged, so it no longer carries the mark of a conflict copy.
  EXPECT_EQ(std::count(names.begin(), names.end(),
                       "training.activities.merged-20261230-101500-ABCDEFG.sqlite"),
            1);
  EXPECT_NE(listed(laptop).find("sup_activity_1.tcx"), std::string::npos);
}

}  // namespace
}  // namespace pk::test
