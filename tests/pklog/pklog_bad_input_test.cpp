// Bad input to every pklog command: a missing log, a directory, an unreadable file, a huge file,
// a bad option. Each gets one line "pklog: ..." with exit status 1 (data) or 2 (usage), and
// nothing is changed or created.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "tests/pklog/pklog_run.hpp"
#include "tests/support/other_user.hpp"
#include "tests/support/temp_dir.hpp"

namespace pk::test {
namespace {

// Argument lists rather than bare names, so a test can put global options such as -f before them;
// args[0] is the command's name in the traces. Each of these needs a log that is already there,
// backup too, since it can only copy what exists.
const std::vector<std::vector<std::string>> kReadingCommands = {
    {"show"}, {"export"}, {"summary"}, {"check"}, {"backup"}};
// Kept apart from the reading commands because a missing log is no error for add, which starts
// one. The import reads in.csv from the directory it runs in, so a test that goes through this
// list has to write that file first.
const std::vector<std::vector<std::string>> kWritingCommands = {{"add", "3/15", "--miles", "5"},
                                                                {"import", "in.csv"}};

// Counts files and directories directly in the directory, without going into them; the iterator
// leaves out "." and "..". A lock or temporary file left behind by a run therefore raises the
// count.
std::size_t entries(const TempDir& dir) {
  return std::size_t(std::distance(std::filesystem::directory_iterator(dir.path()),
                                   std::filesystem::directory_iterator{}));
}

// Compares the whole of standard error, so a second line or a changed word fails, and wants
// standard output empty: the command must fail before it prints any result. The checks are not
// fatal, so a loop over commands goes on to the next one.
void expectOneError(const RunResult& result, int status, const std::string& message) {
  EXPECT_EQ(result.status, status);
  EXPECT_EQ(result.err, "pklog: " + message + "\n");
  EXPECT_EQ(result.out, "");
}

TEST(PklogBadInput, ReadingCommandsNeverCreateTheLog) {
  for (const auto& args : kReadingCommands) {
    SCOPED_TRACE(args[0]);
    TempDir dir;
    const std::string hint = "; run pklog in the directory that holds it, or name it with -f FILE";
    expectOneError(runPklog(dir.path(), args), 1, "training.log: no such log file" + hint);
    // Neither sub nor the file in it exists, yet the message must be the one for a missing file.
    // The option stands before the command because it belongs to pklog as a whole.
    std::vector<std::string> other = {"-f", "sub/my.log"};
    other.insert(other.end(), args.begin(), args.end());
    expectOneError(runPklog(dir.path(), other), 1, "sub/my.log: no such log file" + hint);
    // Zero entries after both runs: neither training.log nor the directory sub was made on the way
    // to the error.
    EXPECT_EQ(entries(dir), 0u);
  }
}

TEST(PklogBadInput, ADirectoryNamedLikeTheLog) {
  for (const auto& args : kReadingCommands) {
    SCOPED_TRACE(args[0]);
    TempDir dir;
    std::filesystem::create_directory(dir.file("training.log"));
    expectOneError(runPklog(dir.path(), args), 1, "training.log: is a directory");
  }
  for (const auto& args : kWritingCommands) {
    SCOPED_TRACE(args[0]);
    TempDir dir;
    std::filesystem::create_directory(dir.file("training.log"));
    // Valid input for the import, so that the log is the only thing it can fail on; add ignores
    // the file.
    dir.writeFile("in.csv", "date,miles\n3/15,5\n");
    expectOneError(runPklog(dir.path(), args), 1, "training.log: is a directory");
    EXPECT_TRUE(std::filesystem::is_empty(dir.file("training.log")));
  }
  // Now the input is the directory and there is no log. A directory is a proper source for an
  // import, so the complaint is that it holds no activity file, not that it is a directory.
  TempDir dir;
  std::filesystem::create_directory(dir.file("in.csv"));
  expectOneError(runPklog(dir.path(), {"import", "in.csv"}), 1,
                 "in.csv: is a directory with no activity file in it");
}

// A FIFO is refused at once, never waited on.
TEST(PklogBadInput, AFifoNamedLikeTheLog) {
  auto all = kReadingCommands;
  all.insert(all.end(), kWritingCommands.begin(), kWritingCommands.end());
  for (const auto& args : all) {
    SCOPED_TRACE(args[0]);
    TempDir dir;
    // Opening a FIFO just for reading blocks until a writer comes, and none comes here: a command
    // that opened it that way would hang the test instead of failing it.
    ASSERT_EQ(mkfifo(dir.file("training.log").c_str(), 0644), 0);
    dir.writeFile("in.csv", "date,miles\n3/15,5\n");
    expectOneError(runPklog(dir.path(), args), 1, "training.log: not a regular file");
  }
}

// The log's mode is 0 and pklog runs as an ordinary user (as nobody, when the tests run as root,
// who may read anything).
TEST(PklogBadInput, AnUnreadableLog) {
  TempDir dir;
  // Any user may enter this directory and create files in it, so the log's own mode is what stops
  // pklog, whichever user it runs as.
  ASSERT_EQ(chmod(dir.path().c_str(), 0777), 0);
  const std::string log = logBytes(3, {{3, {1, 2, 3, 4}}});
  dir.writeFile("training.log", log);
  dir.writeFile("in.csv", "date,miles\n3/15,5\n");
  ASSERT_EQ(chmod(dir.file("training.log").c_str(), 0), 0);
  // Set outright, whatever the umask, so that the import can read its input and the error can only
  // be about the log.
  ASSERT_EQ(chmod(dir.file("in.csv").c_str(), 0644), 0);
  RunOptions options{dir.path(), std::nullopt, {}, std::nullopt};
  if (geteuid() == 0) {
    std::string why;
    if (!copyForOtherUsers(PKLOG_BINARY, &why)) GTEST_SKIP() << why;
    options.user = 65534;
  }
  auto all = kReadingCommands;
  all.insert(all.end(), kWritingCommands.begin(), kWritingCommands.end());
  for (const auto& args : all) {
    SCOPED_TRACE(args[0]);
    expectOneError(runProgram(PKLOG_BINARY, args, options), 1, "training.log: Permission denied");
  }
  // Without this the test could not read the log back itself when it runs as an ordinary user.
  ASSERT_EQ(chmod(dir.file("training.log").c_str(), 0644), 0);
  EXPECT_EQ(dir.readFile("training.log"), log);
  // The two are training.log and in.csv; a third would be something a refused command left behind.
  EXPECT_EQ(entries(dir), 2u);
}

TEST(PklogBadInput, HugeFiles) {
  TempDir dir;
  // A sparse gigabyte: longer than the 32767 records any day number reaches.
  const std::string log = dir.file("training.log");
  // The comma operator writes the empty file first and then yields its path, since truncate only
  // resizes a file that exists. The size is 1 << 30 = 1073741824 bytes, the number in the message
  // below.
  ASSERT_EQ(truncate((dir.writeFile("training.log", ""), log.c_str()), off_t{1} << 30), 0);
  for (const auto& args : {std::vector<std::string>{"show"}, {"export"}, {"summary"}}) {
    SCOPED_TRACE(args[0]);
    expectOneError(runPklog(dir.path(), args), 1,
                   "training.log: 1073741824 bytes, longer than the 32767 records a log can hold "
                   "(pklog check tells more)");
  }
  // Unlike the three commands above, check does not stop at the size: it reports it as a problem
  // on standard output, still with status 1.
  const RunResult checked = runPklog(dir.path(), {"check"});
  EXPECT_EQ(checked.status, 1);
  // 32767 records of 128 bytes take 4194176 bytes, and 1073741824 - 4194176 = 1069547648.
  EXPECT_NE(checked.out.find("\n1069547648 bytes beyond record 32767"), std::string::npos)
      << checked.out;

  TempDir other;
  other.writeFile("in.csv", "date,miles\n");
  // 17 << 20 is 17825792 bytes, one MiB over the limit of 16777216. The file grows by zero bytes
  // after a good header line, so its size has to be refused before its content is judged.
  ASSERT_EQ(truncate(other.file("in.csv").c_str(), 17 << 20), 0);
  expectOneError(runPklog(other.path(), {"import", "in.csv"}), 1,
                 "in.csv: larger than 16 MiB, more than any log's days take");
  EXPECT_EQ(entries(other), 1u);
}

TEST(PklogBadInput, UsageErrors) {
  TempDir dir;
  const std::string log = logBytes(74, {{74, {5, 40, 7, 160}}});
  // With a good log in place, no case can fail for want of one. The CSV files named in the cases
  // do not exist, so status 2 also shows that the arguments are judged before any input is opened.
  dir.writeFile("training.log", log);
  // Each message is only the start of what is expected, so a case may stop where the rest would
  // merely repeat a hint. An empty argument list stands for pklog run without a command.
  const std::pair<std::vector<std::string>, std::string> cases[] = {
      {{},
       "no command given; give one of show, export, import, activities, add, summary, check, "
       "backup, merge, git-setup, plot or report (pklog --help tells more)"},
      {{"frobnicate"}, "\"frobnicate\" is not a command; give one of show,"},
      {{"show", "--bogus"}, "show: no option --bogus; pklog show --help lists the options"},
      {{"show", "--from"}, "show: --from needs a value after it; pklog show --help tells which"},
      {{"show", "extra"}, "show: \"extra\" is more than it takes; pklog show --help shows"},
      {{"import", "a.csv", "b.csv"}, "import: \"b.csv\" is more than it takes"},
      {{"show", "--from", "3/10", "--to", "3/1"},
       "--from \"3/10\" is after --to \"3/1\"; give the earlier date to --from"},
      {{"export", "-o", ""}, "-o: an empty file name; name a file, or - for standard output"},
      {{"export", "--separator", ":"}, "--separator \":\": not , ; or tab"},
      {{"import", "--format", "xml", "in.csv"}, "--format \"xml\": not csv, json or ndjson"},
      {{"add"}, "add: no date given; give one first, as pklog add 2026-03-15 --miles 5"},
      {{"--year", "26", "show"},
       "--year \"26\": not a year of four digits; give it whole, as 2026"},
      {{"--year", "0000", "show"}, "--year \"0000\": not a year of four digits"},
      {{"show", "--from", "12/99"}, "--from \"12/99\": not a date"},
      {{"show", "--to", "2026-02-29"}, "--to \"2026-02-29\": not a date of the calendar"},
      {{"summary", "--by", "day"}, "--by \"day\": not week, month or year"},
      {{"--year", "2026", "show", "--all-years"}, "--all-years and --year: give one"},
      {{"export", "--format", "xml"}, "--format \"xml\": not csv, json or ndjson"},
      {{"export", "-o", "training.log"}, "training.log: is a training log"},
      {{"--year", "10000", "show"}, "--year \"10000\": not a year of four digits"},
      {{"import"},
       "import: no file named; give a CSV, JSON or activity file, a directory of activity "
       "files, or - for standard input"},
  };
  for (const auto& [args, message] : cases) {
    SCOPED_TRACE(::testing::PrintToString(args));
    const RunResult result = runPklog(dir.path(), args);
    EXPECT_EQ(result.status, 2);
    // rfind with position 0 can match only at the start, so this asks whether the text begins with
    // the message. The newline count below then keeps the unquoted rest on the same line.
    EXPECT_EQ(result.err.rfind("pklog: " + message, 0), 0u) << result.err;
    EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1) << result.err;
    EXPECT_EQ(result.out, "");
  }
  // Matters most for the case that exports to training.log, which would otherwise have written
  // over the log.
  EXPECT_EQ(dir.readFile("training.log"), log);
  EXPECT_EQ(entries(dir), 1u);

  const RunResult help = runPklog(dir.path(), {"import", "--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_NE(help.out.find("--dry-run"), std::string::npos);
  // Every kind of activity file the import reads is named.
  for (const char* kind : {"FIT", "TCX", "GPX", "gzip"}) {
    EXPECT_NE(help.out.find(kind), std::string::npos) << kind << " in " << help.out;
  }
}

TEST(PklogBadInput, AnExportThatCannotBeWrittenLeavesNoFile) {
  TempDir dir;
  dir.writeFile("training.log", logBytes(74, {{74, {5, 40, 7, 160}}}));
  expectOneError(runPklog(dir.path(), {"export", "-o", "none/out.csv"}), 1,
                 "none/out.csv: No such file or directory");
  dir.writeFile("out.csv", "kept");
  std::filesystem::create_directory(dir.file("out.json"));
  expectOneError(runPklog(dir.path(), {"export", "-o", "out.json"}), 1,
                 "out.json: not a regular file");
  // The three are training.log, out.csv and the directory out.json. A temporary file, or a
  // directory none made for the first export, would be a fourth.
  EXPECT_EQ(entries(dir), 3u);
  EXPECT_EQ(dir.readFile("out.csv"), "kept");
}

}  // namespace
}  // namespace pk::test
