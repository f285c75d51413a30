// The real pklog on real logs: show and export print every written day, and an export imported
// again stores every record byte for byte.
#include <gtest/gtest.h>

#include "tests/pklog/pklog_run.hpp"
#include "tests/support/temp_dir.hpp"

namespace pk::test {
namespace {

// Days of every kind: the first and last of the year, the shared record 60, negative and extreme
// values, a weigh-in alone, records past the year, the last one the diary can reach.
const std::vector<std::pair<int, Fields>> kSampleDays = {
    {1, {3, 30, 6, 0}},      {60, {4, 35, 5, 158}}, {74, {5, 40, 7, 160}},
    {75, {6, 45, 8, 159}},   {76, {0, 0, 0, 161}},  {200, {-1, 32767, -32768, 1}},
    {365, {10, 90, 9, 157}}, {366, {1, 0, 0, 0}},   {433, {0, 0, 2, 0}},
};

TEST(PklogRoundTrip, ShowPrintsTheWrittenDaysAligned) {
  TempDir dir;
  dir.writeFile("training.log", logBytes(433, {{1, {3, 30, 6, 0}},
                                               {74, {5, 40, 7, 160}},
                                               {75, {12, 145, 10, 1590}},
                                               {400, {1, 0, 0, 0}}}));
  const RunResult shown = runPklog(dir.path(), {"--year", "2026", "show"});
  EXPECT_EQ(shown.status, 0) << shown.err;
  EXPECT_EQ(shown.err, "");
  EXPECT_EQ(shown.out,
            "date        day  miles  time  feel  weight\n"
            "2026-01-01    1      3    30     6       0\n"
            "2026-03-15   74      5    40     7     160\n"
            "2026-03-16   75     12   145    10    1590\n"
            "            400      1     0     0       0\n");

  const RunResult range =
      runPklog(dir.path(), {"show", "--year", "2026", "--from", "3/15", "--to", "2026-03-15"});
  EXPECT_EQ(range.out,
            "date        day  miles  time  feel  weight\n"
            "2026-03-15   74      5    40     7     160\n");
  EXPECT_EQ(runPklog(dir.path(), {"show", "--all"}).out.size(),
            43 * std::size_t{1 + 433});  // every record, written or not, one line each
}

TEST(PklogRoundTrip, ExportFormats) {
  TempDir dir;
  dir.writeFile("training.log", logBytes(400, {{74, {5, 40, 7, 160}}, {400, {1, 0, 0, 0}}}));
  const std::pair<std::vector<std::string>, std::string> cases[] = {
      {{"export"}, "date,day,miles,time,feel,weight\n2026-03-15,74,5,40,7,160\n,400,1,0,0,0\n"},
      {{"export", "--format", "json"},
       "[\n"
       "  {\"date\": \"2026-03-15\", \"day\": 74, \"miles\": 5, \"time\": 40, \"feel\": 7, "
       "\"weight\": 160},\n"
       "  {\"date\": \"\", \"day\": 400, \"miles\": 1, \"time\": 0, \"feel\": 0, \"weight\": 0}\n"
       "]\n"},
      {{"export", "--format", "ndjson"},
       "{\"date\":\"2026-03-15\",\"day\":74,\"miles\":5,\"time\":40,\"feel\":7,\"weight\":160}\n"
       "{\"date\":\"\",\"day\":400,\"miles\":1,\"time\":0,\"feel\":0,\"weight\":0}\n"},
  };
  for (const auto& [args, expected] : cases) {
    std::vector<std::string> withYear = {"--year", "2026"};
    withYear.insert(withYear.end(), args.begin(), args.end());
    const RunResult exported = runPklog(dir.path(), withYear);
    EXPECT_EQ(exported.status, 0) << exported.err;
    EXPECT_EQ(exported.out, expected);
  }
  TempDir empty;
  empty.writeFile("training.log", "");
  EXPECT_EQ(runPklog(empty.path(), {"export", "--format", "json"}).out, "[]\n");
}

TEST(PklogRoundTrip, ExportThenImportStoresEveryRecordByteForByteWithItsYear) {
  TempDir from;
  const std::string original = logBytes(433, kSampleDays);
  from.writeFile("training.log", original);
  for (const char* all : {"", "--all"}) {
    SCOPED_TRACE(all);
    std::vector<std::string> args = {"export", "-o", from.file("days.csv")};
    if (*all) args.push_back(all);
    const RunResult exported = runPklog(from.path(), args);
    ASSERT_EQ(exported.status, 0) << exported.err;

    TempDir to;
    const RunResult imported = runPklog(to.path(), {"import", from.file("days.csv")});
    ASSERT_EQ(imported.status, 0) << imported.err;
    EXPECT_EQ(imported.out,
              "9 written, " + std::string(*all ? "424" : "0") + " unchanged, 0 conflicts\n");
    // Each record with the year its date was exported with.
    EXPECT_EQ(to.readFile("training.log"), withStampedDays(original, kSampleDays));

    // Into the log it came from: nothing to write, nothing written, no backup.
    const RunResult again = runPklog(from.path(), {"import", "days.csv"});
    EXPECT_EQ(again.out,
              std::string(*all ? "0 written, 433" : "0 written, 9") + " unchanged, 0 conflicts\n");
    EXPECT_EQ(from.readFile("training.log"), original);
  }
}

// From standard input, in any column order, other columns ignored, a BOM and CRLF as a
// spreadsheet writes them; a column left out keeps the log's value.
TEST(PklogRoundTrip, ImportTakesWhatASpreadsheetWrites) {
  TempDir dir;
  dir.writeFile("training.log", logBytes(74, {{74, {5, 40, 7, 0}}}));
  const std::string csv =
      "\xEF\xBB\xBFweight,notes,date\r\n"
      "160,\"easy, windy\",2026-03-15\r\n"
      "158,,3/16\r\n";
  const RunResult imported = runPklog(dir.path(), {"import", "-"}, csv);
  ASSERT_EQ(imported.status, 0) << imported.err;
  EXPECT_NE(imported.out.find("2 written, 0 unchanged, 0 conflicts\n"), std::string::npos)
      << imported.out;
  EXPECT_EQ(
      dir.readFile("training.log"),
      withStampedDays(withStampedDays("", {{74, {5, 40, 7, 160}}}, 2026), {{75, {0, 0, 0, 158}}}));
}

}  // namespace
}  // namespace pk::test
