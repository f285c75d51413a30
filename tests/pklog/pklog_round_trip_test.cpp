// The real pklog on real logs: show and export print every written day, and an export imported
// again stores every record byte for byte.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <sstream>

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
      {{"export", "-o", "-"},
       "date,day,miles,time,feel,weight\n2026-03-15,74,5,40,7,160\n,400,1,0,0,0\n"},
      {{"export", "--separator", ";", "--empty-zeros"},
       "date;day;miles;time;feel;weight\n2026-03-15;74;5;40;7;160\n;400;1;;;\n"},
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
    // The sample's extremes include feels off the scale, which only a forced import writes.
    const RunResult imported = runPklog(to.path(), {"import", "--force", from.file("days.csv")});
    ASSERT_EQ(imported.status, 0) << imported.err;
    EXPECT_EQ(imported.out,
              "9 written, " + std::string(*all ? "424" : "0") + " unchanged, 0 conflicts\n");
    // Each record with the year its date was exported with.
    EXPECT_TRUE(logIs(to.readFile("training.log"), withWrittenDays(original, kSampleDays)));

    // Into the log it came from: nothing to write, nothing written, no backup.
    const RunResult again = runPklog(from.path(), {"import", "--force", "days.csv"});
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
  EXPECT_TRUE(logIs(
      dir.readFile("training.log"),
      withWrittenDays(withWrittenDays("", {{74, {5, 40, 7, 160}}}, 2026), {{75, {0, 0, 0, 158}}})));
}

}  // namespace
}  // namespace pk::test

namespace pk::test {
namespace {

// Each line but the first with `change` applied to each of its fields after the day's.
std::string withMeasures(const std::string& text, char separator,
                         const std::function<std::string(const std::string&)>& change) {
  std::string result;
  std::size_t line = 0;
  std::istringstream lines(text);
  for (std::string row; std::getline(lines, row); ++line) {
    std::vector<std::string> fields;
    std::size_t start = 0;
    for (std::size_t end; (end = row.find(separator, start)) != std::string::npos; start = end + 1)
      fields.push_back(row.substr(start, end - start));
    fields.push_back(row.substr(start));
    for (std::size_t i = 0; i < fields.size(); ++i) {
      if (i > 0) result.push_back(separator);
      result += line > 0 && i >= 2 ? change(fields[i]) : fields[i];
    }
    result.push_back('\n');
  }
  return result;
}

// A link to the file to write stays a link; the file it points to gets the export.
TEST(PklogRoundTrip, AnExportThroughASymbolicLinkKeepsTheLink) {
  TempDir dir;
  dir.writeFile("training.log", logBytes(74, {{74, {5, 40, 7, 160}}}));
  std::filesystem::create_directory(dir.file("kept"));
  dir.writeFile("kept/days.csv", "old");
  std::filesystem::create_symlink("kept/days.csv", dir.file("days.csv"));
  const RunResult result = runPklog(dir.path(), {"--year", "2026", "export", "-o", "days.csv"});
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_TRUE(std::filesystem::is_symlink(dir.file("days.csv")));
  EXPECT_EQ(dir.readFile("kept/days.csv"),
            "date,day,miles,time,feel,weight\n2026-03-15,74,5,40,7,160\n");
}

// What other tools make of an export, each imported into an empty directory: the log that comes
// back is the exported one, byte for byte.
TEST(PklogRoundTrip, EveryFormatComesBackToTheSameLog) {
  TempDir from;
  const std::string original = withStampedDays(logBytes(433, kSampleDays), kSampleDays);
  from.writeFile("training.log", original);
  auto exported = [&](std::vector<std::string> args) {
    args.insert(args.begin(), "export");
    const RunResult result = runPklog(from.path(), args);
    EXPECT_EQ(result.status, 0) << result.err;
    return result.out;
  };
  const std::string comma = exported({});
  std::string crlf = "\xEF\xBB\xBF";
  for (const char c : comma)
    crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
  const std::pair<std::string, std::string> cases[] = {
      {"comma", comma},
      {"semicolon, decimal comma",
       withMeasures(exported({"--separator", ";"}), ';',
                    [](const std::string& field) { return field + ",0"; })},
      {"tab", exported({"--separator", "tab"})},
      {"CRLF and a byte order mark", crlf},
      {"case-mixed headers",
       " Date ,DAY,Miles,TIME , feel,WeIgHt" + comma.substr(comma.find('\n'))},
      {"JSON", exported({"--format", "json"})},
      {"NDJSON", exported({"--format", "ndjson"})},
      {"empty zeros", exported({"--empty-zeros"})},
      {"JSON, nulls for zeros", exported({"--format", "json", "--empty-zeros"})},
  };
  for (const auto& [what, text] : cases) {
    SCOPED_TRACE(what + ":\n" + text.substr(0, 200));
    TempDir to;
    to.writeFile("days", text);
    const RunResult imported = runPklog(to.path(), {"import", "--force", "days"});
    EXPECT_EQ(imported.status, 0) << imported.err;
    EXPECT_EQ(imported.out, "9 written, 0 unchanged, 0 conflicts\n");
    EXPECT_TRUE(logIs(to.readFile("training.log"), withWrittenDays(original, kSampleDays)));
  }
  EXPECT_NE(cases[1].second.find("2026-03-15;74;5,0;40,0;7,0;160,0\n"), std::string::npos);
  EXPECT_NE(cases[7].second.find("\n,366,1,,,\n"), std::string::npos);
}

}  // namespace
}  // namespace pk::test
