// pklog import on real files: a bad file refused whole with its file, line and field named and
// the log left as it was; conflicts reported and kept unless --overwrite; a dry run; the backup
// taken before the first write.
#include <gtest/gtest.h>

#include <filesystem>

#include "tests/pklog/pklog_run.hpp"
#include "tests/support/temp_dir.hpp"

namespace pk::test {
namespace {

std::vector<std::string> filesIn(const TempDir& dir) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
    names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

TEST(PklogImport, ABadRowRefusesTheWholeFile) {
  // Written first, were rows taken one by one.
  const std::string good = "date,miles,time,feel,weight\n2026-03-01,5,40,7,160\n";
  const std::pair<std::string, std::string> cases[] = {
      {good + "2026-02-30,1,1,1,1\n", "in.csv:3: field \"date\": \"2026-02-30\": not a date"},
      {good + "13/1,1,1,1,1\n", "in.csv:3: field \"date\": \"13/1\": not a date"},
      {good + "1-5,1,1,1,1\n", "in.csv:3: field \"date\": \"1-5\": the diary reads it as day -5"},
      {good + "3/2,32768,1,1,1\n", "in.csv:3: field \"miles\": \"32768\": outside -32768 to 32767"},
      {good + "3/2,1,-32769,1,1\n", "in.csv:3: field \"time\": \"-32769\": outside"},
      {good + "3/2,1,1,seven,1\n", "in.csv:3: field \"feel\": \"seven\": not a number"},
      {good + "3/2,1,1,1,160lb\n", "in.csv:3: field \"weight\": \"160lb\": not a number"},
      {good + "3/2,1,1,1\n", "in.csv:3: 4 fields, the header has 5"},
      {good + "3/2,1,1,1,1,1\n", "in.csv:3: 6 fields, the header has 5"},
      {good + ",1,1,1,1\n", "in.csv:3: field \"date\": empty, and no day number either"},
      {good + "3/1,1,1,1,1\n", "in.csv:3: names record 60, as line 2 does"},
      {good + "3/15/2026,1,1,1,1\n",
       "in.csv:3: field \"date\": \"3/15/2026\": read by position, as the diary reads it, this is "
       "March 5; as month/day/year it is March 15: give it as 2026-03-15"},
      {good + "3/2,1,1,11,1\n", "in.csv:3: feel 11 is outside 1 to 10 (--force writes it"},
      {good + "2100-03-02,1,1,1,1\n", "in.csv:3: 2100-03-02 (day 61) is after today (--force"},
      {good + "2/29,1,1,1,1\n", "in.csv:3: names record 60, as line 2 does"},
      {good + "\"3/2,1,1,1,1\n", "in.csv:3: not CSV: a quoted field that is never closed"},
      {good + "3/2,1\"0,1,1,1\n", "in.csv:3: not CSV: a quote inside a field"},
      {"miles,time\n5,40\n", "in.csv:1: the header names no \"date\" column"},
      {"date,miles,miles\n3/2,1,2\n", "in.csv:1: the column \"miles\" comes twice"},
      {"", "in.csv: empty: no header line"},
      {"date,day,miles\n,0,1\n", "in.csv:2: field \"day\": \"0\": not a record number 1 to 32767"},
      {"date,day,miles\n,32768,1\n", "in.csv:2: field \"day\": \"32768\": not a record number"},
      {std::string("\x89PNG\r\n\x1a\n\0\0", 10), "in.csv:1: the header names no \"date\" column"},
      {"date,miles\n\x89PNG\r\x1a\n", "in.csv:2: not CSV: a carriage return without a line feed"},
  };
  for (const auto& [csv, message] : cases) {
    SCOPED_TRACE(csv);
    TempDir dir;
    const std::string log = logBytes(3, {{2, {1, 2, 3, 4}}});
    dir.writeFile("training.log", log);
    dir.writeFile("in.csv", csv);
    const RunResult result = runPklog(dir.path(), {"import", "in.csv"});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err.rfind("pklog: " + message, 0), 0u) << result.err;
    EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1) << result.err;
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(dir.readFile("training.log"), log);
    EXPECT_EQ(filesIn(dir), (std::vector<std::string>{"in.csv", "training.log"}));  // no backup
  }
}

// Record 10 holds miles 5 and feel 7. A row that gives other values for them is a conflict; one
// that only fills fields still 0 is not.
TEST(PklogImport, ConflictsAreReportedAndKeptUnlessOverwrite) {
  const std::string log = logBytes(12, {{10, {5, 0, 7, 0}}, {12, {3, 30, 6, 150}}});
  const std::string csv =
      "date,miles,time,feel,weight\n"
      "2026-01-10,6,40,7,160\n"   // miles 5 -> 6: conflict
      "2026-01-11,4,30,6,150\n"   // an empty day: written
      "2026-01-12,3,30,6,150\n";  // the same: unchanged
  TempDir dir;
  dir.writeFile("training.log", log);
  dir.writeFile("in.csv", csv);

  // Conflicts go to standard error, apart from the report, and have an exit status of their own.
  const RunResult dry = runPklog(dir.path(), {"--year", "2026", "import", "--dry-run", "in.csv"});
  EXPECT_EQ(dry.status, 3) << dry.err;
  EXPECT_EQ(dry.err,
            "pklog: conflict: line 2, 2026-01-10 (day 10): the log holds miles 5, time 0, feel 7, "
            "weight 0; the file gives miles 6, time 40, feel 7, weight 160\n");
  EXPECT_EQ(dry.out, "1 to write, 1 unchanged, 1 conflict (dry run: nothing written)\n");
  EXPECT_EQ(dir.readFile("training.log"), log);
  EXPECT_EQ(filesIn(dir).size(), 2u);

  const RunResult kept = runPklog(dir.path(), {"--year", "2026", "import", "in.csv"});
  EXPECT_EQ(kept.status, 3) << kept.err;
  EXPECT_EQ(kept.err.rfind("pklog: conflict: line 2, 2026-01-10 (day 10)", 0), 0u) << kept.err;
  EXPECT_EQ(kept.out.rfind("backup: ./training-", 0), 0u) << kept.out;
  EXPECT_NE(kept.out.find("1 written, 1 unchanged, 1 conflict\n"), std::string::npos);
  // The written day is stamped with its year; the others are as they were.
  const std::optional<std::string> afterKept = dir.readFile("training.log");
  ASSERT_TRUE(logIs(afterKept, withWrittenDays(log, {{11, {4, 30, 6, 150}}}, 2026)));
  // The backup holds the log as it was before the import.
  std::vector<std::string> files = filesIn(dir);
  ASSERT_EQ(files.size(), 3u);
  EXPECT_EQ(dir.readFile(files[1]), log) << files[1];

  const RunResult overwritten =
      runPklog(dir.path(), {"--year", "2026", "import", "--overwrite", "in.csv"});
  EXPECT_EQ(overwritten.status, 0) << overwritten.err;
  EXPECT_NE(overwritten.out.find("overwritten: line 2, 2026-01-10 (day 10): was miles 5, time 0, "
                                 "feel 7, weight 0\n"),
            std::string::npos)
      << overwritten.out;
  EXPECT_NE(overwritten.out.find("1 written, 2 unchanged, 0 conflicts\n"), std::string::npos);
  EXPECT_TRUE(logIs(dir.readFile("training.log"),
                    withWrittenDays(*afterKept, {{10, {6, 40, 7, 160}}}, 2026)));
}

// A weigh-in imported alone fills the weight and keeps the day's miles; it is no conflict.
TEST(PklogImport, AColumnLeftOutKeepsTheLogsValue) {
  TempDir dir;
  dir.writeFile("training.log", logBytes(5, {{5, {8, 50, 6, 0}}}));
  const RunResult result = runPklog(dir.path(), {"import", "-"}, "date,weight\n1/5,171\n1/6,\n");
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_NE(result.out.find("1 written, 1 unchanged, 0 conflicts"), std::string::npos);
  EXPECT_TRUE(logIs(dir.readFile("training.log"), withWrittenDays("", {{5, {8, 50, 6, 171}}})));
}

TEST(PklogImport, AMissingLogIsCreatedOnlyWhenSomethingIsWritten) {
  TempDir dir;
  EXPECT_EQ(runPklog(dir.path(), {"import", "--dry-run", "-"}, "date,miles\n1/2,5\n").status, 0);
  EXPECT_FALSE(dir.readFile("training.log"));
  EXPECT_EQ(runPklog(dir.path(), {"import", "-"}, "date,miles\n1/2,0\n").out,
            "0 written, 1 unchanged, 0 conflicts\n");
  EXPECT_FALSE(dir.readFile("training.log"));
  EXPECT_EQ(runPklog(dir.path(), {"import", "-"}, "date,miles\n1/2,5\n").status, 0);
  EXPECT_TRUE(logIs(dir.readFile("training.log"), withWrittenDays("", {{2, {5, 0, 0, 0}}})));
}

}  // namespace
}  // namespace pk::test
