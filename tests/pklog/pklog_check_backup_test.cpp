// pklog check names each problem a log can have, and pklog backup copies the log byte for byte
// without ever replacing a file.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "tests/pklog/pklog_run.hpp"
#include "tests/support/temp_dir.hpp"

namespace pk::test {
namespace {

TEST(PklogCheck, NamesEachProblem) {
  // The changed byte is at 4 * 128 + 100 = 612, byte 100 of record 5. The values take bytes 0 to 7
  // of a record, so they stay good and only the padding is wrong.
  std::string padded = logBytes(5, {{5, {1, 2, 3, 4}}});
  padded[4 * kRecordBytes + 100] = 'x';
  // Every log has exactly one thing wrong, because the test expects a count of one. In the first,
  // 5 * 128 = 640 bytes are followed by 20 more, which begin a record 6 without filling it.
  const std::pair<std::string, std::string> cases[] = {
      {logBytes(5, {{5, {1, 2, 3, 4}}}) + std::string(20, '\0'),
       "the last record, 6, is cut short: 20 of 128 bytes"},
      {padded, "record 2026-01-05 (day 5): bytes 8 to 127 are not zero"},
      {logBytes(366, {{366, {1, 0, 0, 0}}}), "record day 366: data beyond day 365: miles 1"},
      {logBytes(5, {{5, {1, 2, 11, 4}}}), "record 2026-01-05 (day 5): feel 11 outside 1 to 10"},
      {logBytes(5, {{5, {1, 2, -1, 4}}}), "record 2026-01-05 (day 5): feel -1 outside 1 to 10"},
      {logBytes(5, {{5, {-3, 2, 3, 4}}}), "record 2026-01-05 (day 5): miles -3 is negative"},
      {logBytes(5, {{5, {1, -2, 3, 4}}}), "record 2026-01-05 (day 5): time -2 is negative"},
      {logBytes(5, {{5, {1, 2, 3, -4}}}), "record 2026-01-05 (day 5): weight -4 is negative"},
  };
  for (const auto& [log, problem] : cases) {
    SCOPED_TRACE(problem);
    TempDir dir;
    dir.writeFile("training.log", log);
    // The year is given because the expected messages name dates of 2026; without it they would
    // hang on the clock.
    const RunResult result = runPklog(dir.path(), {"--year", "2026", "check"});
    EXPECT_EQ(result.status, 1) << result.out;
    // The leading newline makes the problem start a line of its own, after the line about the
    // file. The count checked next shows that the same fault is not reported twice or under a
    // second name.
    EXPECT_NE(result.out.find("\n" + problem), std::string::npos) << result.out;
    EXPECT_NE(result.out.find("\n1 problem\n"), std::string::npos) << result.out;
    EXPECT_EQ(dir.readFile("training.log"), log);
  }
}

TEST(PklogCheck, AGoodLogHasNoProblems) {
  TempDir dir;
  // A weigh-in alone leaves feel 0, which is no problem.
  dir.writeFile("training.log", logBytes(365, {{5, {1, 2, 3, 4}}, {365, {0, 0, 0, 150}}}));
  // The expected size is 365 * 128 = 46720 bytes. Records of zeros count among the 365 but not as
  // written, which leaves days 5 and 365.
  const RunResult result = runPklog(dir.path(), {"check"});
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.out, "training.log: 46720 bytes, 365 records, 2 written\nno problems\n");
}

// In the log, a day of a year to come; beside it, an archive whose record disagrees with the log's
// record of the same year, and one whose record is stamped with another year than its own.
TEST(PklogCheck, NamesFutureYearsAndArchivesThatDisagreeWithTheLog) {
  TempDir dir;
  // All years are taken from the clock, so that "after today" holds whenever the test runs. In
  // 2026 the log has day 5 stamped 2025 and day 6 stamped 2027, training-2025.log has other miles
  // for day 5, and training-2024.log has a record stamped 2023.
  const int year = todayByClock().year;
  const std::string last = std::to_string(year - 1);
  const std::string before = std::to_string(year - 2);
  std::string log = withStampedDays("", {{5, {1, 2, 3, 4}}}, year - 1);
  // Starts from the bytes made above, so day 5 keeps its stamp of last year while day 6 gets next
  // year's.
  log = withStampedDays(log, {{6, {2, 2, 3, 4}}}, year + 1);
  dir.writeFile("training.log", log);
  dir.writeFile("training-" + last + ".log", withStampedDays("", {{5, {9, 2, 3, 4}}}, year - 1));
  dir.writeFile("training-" + before + ".log", withStampedDays("", {{7, {1, 1, 1, 1}}}, year - 3));
  const RunResult result = runPklog(dir.path(), {"check"});
  EXPECT_EQ(result.status, 1) << result.out;
  // The last entry is the count, not a problem: it rules out a fourth one, such as a complaint
  // about the log's day 5 in its own right.
  for (const std::string& problem :
       {"record " + std::to_string(year + 1) + "-01-06 (day 6): stamped with a date after today",
        "training-" + last + ".log, record " + last +
            "-01-05 (day 5): miles 9, time 2, feel 3, weight 4, but the log holds miles 1, time 2, "
            "feel 3, weight 4 for that day",
        "training-" + before + ".log, record " + before + "-01-07 (day 7): stamped " +
            std::to_string(year - 3) + ", not " + before,
        std::string("3 problems")}) {
    // Newlines on both sides make each text match a whole line, while the order of the lines is
    // left open.
    EXPECT_NE(result.out.find("\n" + problem + "\n"), std::string::npos) << problem << "\n"
                                                                         << result.out;
  }
  EXPECT_EQ(dir.readFile("training.log"), log);
}

// The other machine's versions that a synced folder left beside the log, one problem each, and
// nothing else that merely looks like one.
TEST(PklogCheck, NamesEachConflictCopyOfTheDiarysFiles) {
  TempDir dir;
  const std::string log = logBytes(5, {{5, {1, 2, 3, 4}}});
  dir.writeFile("training.log", log);
  // In the order the output must have, which is byte order: "-" sorts before ".", and "activities"
  // before "sync". The array of originals below runs parallel to this one.
  const char* copies[] = {"training-2025.sync-conflict-20261230-101500-ABCDEFG.log",
                          "training.activities.sync-conflict-20261230-101500-ABCDEFG.sqlite",
                          "training.sync-conflict-20261230-101500-ABCDEFG.log"};
  // Every copy gets the log's bytes, even the one named .sqlite, and it is still expected as a
  // conflict copy: the name is what counts here.
  for (const char* name : copies)
    dir.writeFile(name, log);
  // Must not be reported: its last part has six characters where the real copies have seven. The
  // notes file has the right form but is no file of the diary.
  dir.writeFile("training.sync-conflict-20261230-101500-ABCDEF.log", log);
  dir.writeFile("notes.sync-conflict-20261230-101500-ABCDEFG.txt", "x");
  const RunResult result = runPklog(dir.path(), {"check"});
  EXPECT_EQ(result.status, 1) << result.out;
  const std::string originals[] = {"training-2025.log", "training.activities.sqlite",
                                   "training.log"};
  std::string expected;
  for (int i = 0; i < 3; ++i) {
    expected += std::string(copies[i]) + ": a conflict copy of " + originals[i] +
                ", set aside by a synced folder; pklog merge --conflicts folds it in\n";
  }
  EXPECT_EQ(result.out,
            "training.log: 640 bytes, 5 records, 1 written\n" + expected + "3 problems\n");
}

// Finds names that begin with "training-", which leaves out training.log itself but takes in a
// year's archive as well as a backup. Sorted because a directory is listed in no fixed order.
std::vector<std::filesystem::path> backupsIn(const std::string& directory) {
  std::vector<std::filesystem::path> found;
  for (const auto& entry : std::filesystem::directory_iterator(directory)) {
    const std::string name = entry.path().filename().string();
    if (name.rfind("training-", 0) == 0) found.push_back(entry.path());
  }
  std::sort(found.begin(), found.end());
  return found;
}

TEST(PklogBackup, CopiesTheLogByteForByteAndNeverReplaces) {
  TempDir dir;
  // Longer than a year and with negative values, which check would report: backup has to copy such
  // a log as it is, not judge or mend it.
  std::string log = logBytes(433, {{1, {1, 2, 3, 4}}, {433, {-1, -1, -1, -1}}});
  log[200] = 'z';  // bytes the diary never reads are copied too
  dir.writeFile("training.log", log);

  const RunResult first = runPklog(dir.path(), {"backup"});
  const RunResult second = runPklog(dir.path(), {"backup"});
  EXPECT_EQ(first.status, 0) << first.err;
  EXPECT_EQ(second.status, 0) << second.err;
  const auto backups = backupsIn(dir.path());
  ASSERT_EQ(backups.size(), 2u);
  for (const auto& backup : backups) {
    EXPECT_EQ(dir.readFile(backup.filename().string()), log);
    // training-YYYYMMDD-HHMMSS.log, or -2.log after it within the same second
    EXPECT_TRUE(backup.filename().string().size() == 28 || backup.filename().string().size() == 30)
        << backup;
  }
  std::vector<std::string> printed = {first.out, second.out};
  // The order of the names need not be the order of the runs. Within one second the second backup
  // ends in "-2.log" and sorts before the first, which ends in ".log", as "-" comes before ".".
  std::sort(printed.begin(), printed.end());
  EXPECT_EQ(printed, (std::vector<std::string>{"./" + backups[0].filename().string() + "\n",
                                               "./" + backups[1].filename().string() + "\n"}));

  TempDir elsewhere;
  const RunResult into = runPklog(dir.path(), {"backup", "-d", elsewhere.path()});
  EXPECT_EQ(into.status, 0) << into.err;
  ASSERT_EQ(backupsIn(elsewhere.path()).size(), 1u);
  EXPECT_EQ(into.out, backupsIn(elsewhere.path())[0].string() + "\n");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(elsewhere.path()),
                          std::filesystem::directory_iterator{}),
            1);  // no temporary file left behind

  // The archives of other years are copied with the log, beside its copy.
  const std::string archive = withStampedDays("", {{3, {5, 6, 7, 8}}}, 2024);
  // Written only now, since its name would have counted as a backup in the first part of the test.
  dir.writeFile("training-2024.log", archive);
  TempDir withArchives;
  const RunResult both = runPklog(dir.path(), {"backup", "-d", withArchives.path()});
  EXPECT_EQ(both.status, 0) << both.err;
  const auto copies = backupsIn(withArchives.path());
  // One for the log and one for the archive. The two backups made earlier still lie beside the
  // log, and their names also begin with "training-", but they must not be taken for archives and
  // copied again.
  ASSERT_EQ(copies.size(), 2u);
  EXPECT_EQ(copies[0].filename().string().rfind("training-2024-", 0), 0u) << copies[0];
  EXPECT_EQ(withArchives.readFile(copies[0].filename().string()), archive);
  EXPECT_EQ(withArchives.readFile(copies[1].filename().string()), log);
  // The log's copy is printed first, though it sorts after the archive's: "training-2024-" comes
  // before a name that goes on with a full date of 2024 or later.
  EXPECT_EQ(both.out, copies[1].string() + "\n" + copies[0].string() + "\n");

  // The directory given with -d is not created when it is missing; the run fails with status 1
  // instead.
  const RunResult missing = runPklog(dir.path(), {"backup", "-d", dir.file("none")});
  EXPECT_EQ(missing.status, 1);
  EXPECT_EQ(missing.err, "pklog: " + dir.file("none") + ": No such file or directory\n");
  EXPECT_EQ(dir.readFile("training.log"), log);
}

}  // namespace
}  // namespace pk::test
