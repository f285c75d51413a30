// pklog import of the files other tools write: the separator told from the header, a decimal
// comma where the separator is not a comma, headers in any case, JSON and NDJSON; and each fault
// of them named at its line with the log left as it was.
#include <gtest/gtest.h>

#include "tests/pklog/pklog_run.hpp"
#include "tests/support/temp_dir.hpp"

namespace pk::test {
namespace {

// Runs import on small files in several formats and checks either the values that reach record 60
// or the start of the error. Each case holds the file's text and the options to pass, and its
// optional day60 decides which of the two checks applies. A case starts from a new directory with
// the same short log, so a refused file can be shown to have left that log byte for byte as it
// was.
struct ImportCase {
  std::string text;
  std::vector<std::string> options;  // before the file's name
  std::optional<Fields> day60;       // what record 60 holds after it; none: refused
  std::string error;                 // the start of the message after "pklog: " when refused
};

TEST(PklogImportFormats, EachFormatReadOrRefusedAtItsLine) {
  const ImportCase cases[] = {
      {"date;miles;weight\n3/1;5;152,5\n", {}, Fields{5, 0, 0, 152}, ""},  // 152.5: halves to even
      {"\"date\";\"miles\"\r\n\"3/1\";\"5,5\"\r\n", {}, Fields{6, 0, 0, 0}, ""},
      {"date\tmiles\ttime\n3/1\t5\t40\n", {}, Fields{5, 40, 0, 0}, ""},
      {"notes,x;date;miles\nn,x;3/1;5\n", {}, Fields{5, 0, 0, 0}, ""},  // the split naming a date
      {"date,Miles\n3/1,5\n", {}, Fields{5, 0, 0, 0}, ""},
      {"  DATE\t, Feel \n3/1,8\n", {}, Fields{0, 0, 8, 0}, ""},
      {"a;b\n1;2\n",
       {"--separator", ";"},
       std::nullopt,
       "in:1: the header names no \"date\" column"},
      {"date,miles\n3/1,\"5,5\"\n",
       {},
       std::nullopt,
       "in:2: field \"miles\": \"5,5\": not a number"},
      {"date;miles\n3/1;1.000,5\n", {}, std::nullopt, "in:2: field \"miles\": \"1.000,5\""},
      {"Date,notes\n3/1,x\n",
       {},
       std::nullopt,
       "in:1: the header names no measure column; its columns: \"Date\", \"notes\" (pklog reads "
       "date, day, miles, time, feel, weight, in any case)"},
      {"date,miles,DATE\n", {}, std::nullopt, "in:1: the column \"date\" comes twice"},
      {"[{\"date\": \"3/1\", \"miles\": 5, \"feel\": null, \"notes\": {\"miles\": [1]}}]",
       {},
       Fields{5, 0, 0, 0},
       ""},
      {"\n  [\n{\"day\": 60, \"Weight\": 150.5}\n]\n", {}, Fields{0, 0, 0, 150}, ""},
      {"\xEF\xBB\xBF\r\n{\"date\": \"3/1\", \"feel\": \"7\"}", {}, Fields{0, 0, 7, 0}, ""},
      {"{\"date\":\"3/1\",\"time\":30}\n\n{\"date\":\"3/2\",\"time\":31}\n",
       {},
       Fields{0, 30, 0, 0},
       ""},
      {"[{\"date\": \"3/1\"},\n {\"date\": \"3/1\"}]", {}, std::nullopt, "in:2: names record 60"},
      {"[{\"date\": \"3/1\",\n \"miles\": true}]", {}, std::nullopt, "in:2: key \"miles\": not a"},
      {"[{\"date\": \"3/1\", \"miles\": [5]}]",
       {},
       std::nullopt,
       "in:1: key \"miles\": not a date"},
      {"[{\"date\": \"3/1\", \"Miles\": 1, \"miles\": 2}]",
       {},
       std::nullopt,
       "in:1: the key \"miles\" comes twice"},
      {"[{\"date\": \"3/1\"},\n 5]", {}, std::nullopt, "in:2: not an array of objects, one a day"},
      {"[{\"date\": \"3/1\", \"miles\": 1},\n {\"date\": \"3/2\" \"x\"}]",
       {},
       std::nullopt,
       "in:2: not JSON: syntax error"},
      {"{\"date\":\"3/1\",\"miles\":1}\n[1]\n", {}, std::nullopt, "in:2: not an object of a day"},
      {"{\"date\":\"3/1\",\"miles\":1}\n{\"date\":\"3/2\",\n", {}, std::nullopt, "in:3: not JSON"},
      {"[{\"date\": \"3/1\", \"miles\": \"" + std::string(300, '1') + "\"}]",
       {},
       std::nullopt,
       "in:1: field \"miles\": \"1111111111111111111111111111111111111111...\": longer than"},
      // The parser would take a NUL for the end of the text and drop the rows after it.
      {std::string("[{\"date\": \"3/1\", \"miles\": 1}]\0[{\"date\": \"3/1\"}]", 47),
       {},
       std::nullopt,
       "in:1: a NUL byte, which JSON text never holds"},
      {std::string("{\"date\":\"3/1\",\"miles\":1}\n\n{\"date\":\"3/2\",\0\"miles\":4}\n", 52),
       {},
       std::nullopt,
       "in:3: a NUL byte"},
      {"date,miles\n3/1,5\n", {"--format", "json"}, std::nullopt, "in:1: not JSON"},
      {"[{\"date\": \"3/1\", \"miles\": 5}]",
       {"--format", "csv"},
       std::nullopt,
       "in:1: not CSV: a quote inside a field"},
  };
  for (const ImportCase& c : cases) {
    SCOPED_TRACE(c.text);
    TempDir dir;
    const std::string log = logBytes(3, {{2, {1, 2, 3, 4}}});
    dir.writeFile("training.log", log);
    dir.writeFile("in", c.text);
    std::vector<std::string> args = {"import"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    args.push_back("in");
    const RunResult result = runPklog(dir.path(), args);
    if (c.day60) {
      EXPECT_EQ(result.status, 0) << result.err;
      const std::optional<LogFields> day = fieldsOf(dir.readFile("training.log").value_or(""), 60);
      EXPECT_EQ(day, (LogFields{c.day60->miles, c.day60->weight, c.day60->time, c.day60->feel}));
    } else {
      EXPECT_EQ(result.status, 1);
      EXPECT_EQ(result.err.rfind("pklog: " + c.error, 0), 0u) << result.err;
      EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1) << result.err;
      EXPECT_EQ(dir.readFile("training.log"), log);
    }
  }
}

}  // namespace
}  // namespace pk::test
