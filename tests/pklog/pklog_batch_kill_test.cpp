// An import writes its records in batches, each file synced once: killed at every system call it
// makes (strace injects SIGKILL on entry to the n-th call of each kind), every record of the log
// and of every archive is the old one or the new, and no year's values are lost; a whole run
// syncs each archive before the record it keeps is written over, and each file once.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>

#include "tests/pklog/pklog_run.hpp"
#include "tests/support/temp_dir.hpp"

namespace pk::test {
namespace {

std::string stampedDay(const Fields& f, int year) {
  return stampedRecordBytes(LogFields{f.miles, f.weight, f.time, f.feel}, year);
}

// The record as the import writes it during the test.
std::string writtenDay(const Fields& f, int year) {
  return writtenRecordBytes(LogFields{f.miles, f.weight, f.time, f.feel}, year);
}

std::string recordAt(const std::optional<std::string>& file, int day) {
  const std::size_t at = static_cast<std::size_t>(day - 1) * kRecordBytes;
  if (!file || file->size() <= at) return std::string(kRecordBytes, '\0');
  std::string record = file->substr(at, kRecordBytes);
  record.resize(kRecordBytes, '\0');
  return record;
}

// This year's days 1 to 3 take the records that hold last year's; the log's day 5 is updated;
// a day of two years ago goes to its archive, the log holding a later year there; last year's
// archive holds at day 2 a record stamped three years ago, which moves to its own archive.
class PklogBatchKill : public ::testing::Test {
 protected:
  void SetUp() override {
    year_ = entryYearToday(5);
    for (int day = 1; day <= 5; ++day)
      if (entryYearToday(day) != year_) GTEST_SKIP() << "days 1 to 5 are not all of this year";
    const int last = year_ - 1;
    std::string log;
    for (int day = 1; day <= 3; ++day)
      log += stampedDay({day, 30, 6, 150}, last);
    log += std::string(kRecordBytes, '\0') + stampedDay({4, 40, 0, 0}, year_);
    files_["training.log"] = log;
    files_[archive(last)] =
        std::string(kRecordBytes, '\0') + stampedDay({9, 90, 9, 190}, year_ - 3);
    std::ostringstream csv;
    csv << "date,miles,time,feel,weight\n";
    for (int day = 1; day <= 3; ++day)
      csv << isoDateOfRecord(year_, day) << "," << day + 10 << ",40,7,155\n";
    csv << isoDateOfRecord(year_, 5) << ",,,8,\n" << isoDateOfRecord(year_ - 2, 1) << ",3,3,3,3\n";
    input_ = csv.str();
  }

  std::string archive(int year) const { return "training-" + std::to_string(year) + ".log"; }

  void prepare(const TempDir& dir) const {
    for (const auto& [name, bytes] : files_)
      dir.writeFile(name, bytes);
    dir.writeFile("in.csv", input_);
  }

  RunResult import(const TempDir& dir, std::vector<std::string> straceArgs) const {
    straceArgs.insert(straceArgs.end(), {PKLOG_BINARY, "import", "in.csv"});
    // LeakSanitizer cannot run under a tracer; the sanitizers' other checks still do.
    return runProgram(
        findInPath("strace"), straceArgs,
        RunOptions{dir.path(), std::nullopt, {"ASAN_OPTIONS=detect_leaks=0"}, std::nullopt});
  }

  int year_ = 0;
  std::map<std::string, std::string> files_;
  std::string input_;
};

TEST_F(PklogBatchKill, EveryRecordIsOldOrNewAfterAKillAtAnyCall) {
  const int last = year_ - 1;
  // A whole run, traced: what it leaves, and how many calls of each kind it makes.
  TempDir whole;
  prepare(whole);
  const RunResult run = import(whole, {"-f", "-qq", "-y", "-o", whole.file("trace")});
  if (run.status != 0 && run.err.find("ptrace") != std::string::npos) {
    GTEST_SKIP() << "strace cannot trace here: " << run.err;
  }
  ASSERT_EQ(run.status, 0) << run.err;
  const std::vector<std::string> names = {"training.log", archive(last), archive(year_ - 2),
                                          archive(year_ - 3)};
  std::map<std::string, std::optional<std::string>> after;
  for (const std::string& name : names)
    after[name] = whole.readFile(name);
  EXPECT_TRUE(logIs(recordAt(after["training.log"], 2), writtenDay({12, 40, 7, 155}, year_)));
  EXPECT_TRUE(logIs(recordAt(after["training.log"], 5), writtenDay({4, 40, 8, 0}, year_)));
  EXPECT_EQ(recordAt(after[archive(last)], 2), recordAt(files_["training.log"], 2));
  EXPECT_EQ(recordAt(after[archive(year_ - 3)], 2), recordAt(files_[archive(last)], 2));
  EXPECT_TRUE(logIs(recordAt(after[archive(year_ - 2)], 1), writtenDay({3, 3, 3, 3}, year_ - 2)));

  std::map<std::string, int> calls;
  std::vector<std::pair<std::string, std::string>> writes;  // the call and the file, in order
  std::ifstream trace(whole.file("trace"));
  const std::regex call(R"(^(\d+ +)?([a-z0-9_]+)\((\d+<[^>]*/([^/>]+)>)?)");
  for (std::string line; std::getline(trace, line);) {
    std::smatch m;
    if (!std::regex_search(line, m, call)) continue;
    ++calls[m[2]];
    if (m[2] == "pwrite64" || m[2] == "fdatasync") writes.emplace_back(m[2], m[4]);
  }
  // Each file synced once, its neighbouring records in one transfer (the log's days 1 to 3, then
  // 5); the third year's archive before the archive it leaves, that one before the log.
  const std::vector<std::pair<std::string, std::string>> expected = {
      {"pwrite64", archive(year_ - 3)}, {"fdatasync", archive(year_ - 3)},
      {"pwrite64", archive(last)},      {"fdatasync", archive(last)},
      {"pwrite64", archive(year_ - 2)}, {"fdatasync", archive(year_ - 2)},
      {"pwrite64", "training.log"},     {"pwrite64", "training.log"},
      {"fdatasync", "training.log"}};
  EXPECT_EQ(writes, expected);

  // The calls on files, and the way out: a kill before any other call finds the files as a kill
  // before the next of these does.
  const std::set<std::string> onFiles = {
      "openat",   "close",  "read",       "pread64",   "write",      "pwrite64",  "fdatasync",
      "fsync",    "fcntl",  "newfstatat", "lseek",     "link",       "linkat",    "unlink",
      "unlinkat", "rename", "renameat",   "renameat2", "getdents64", "exit_group"};
  int kills = 0;
  for (const auto& [name, count] : calls) {
    if (!onFiles.contains(name)) continue;
    for (int n = 1; n <= count; ++n) {
      SCOPED_TRACE(name + " " + std::to_string(n));
      TempDir dir;
      prepare(dir);
      const RunResult killed =
          import(dir, {"-f", "-qq", "-o", "/dev/null", "-e",
                       "inject=" + name + ":signal=KILL:when=" + std::to_string(n)});
      kills += killed.status != 0;
      std::map<std::string, std::optional<std::string>> now;
      for (const std::string& file : names) {
        now[file] = dir.readFile(file);
        const std::optional<std::string> before =
            files_.contains(file) ? std::optional(files_.at(file)) : std::nullopt;
        for (int day = 1; day <= 5; ++day) {
          const std::string record = recordAt(now[file], day);
          // A new record as this run wrote it: the whole run's, with this run's write time.
          ASSERT_TRUE(record == recordAt(before, day) ||
                      logIs(record, asWrittenHere(recordAt(after[file], day))))
              << file << " record " << day;
        }
      }
      // Last year's values of days 1 to 3, and the third year's of day 2, are kept somewhere.
      for (int day = 1; day <= 3; ++day) {
        const std::string kept = recordAt(files_["training.log"], day);
        ASSERT_TRUE(recordAt(now["training.log"], day) == kept ||
                    recordAt(now[archive(last)], day) == kept)
            << "day " << day << " of " << last;
      }
      const std::string stray = recordAt(files_[archive(last)], 2);
      ASSERT_TRUE(recordAt(now[archive(last)], 2) == stray ||
                  recordAt(now[archive(year_ - 3)], 2) == stray);
    }
  }
  EXPECT_GT(kills, 50);
}

}  // namespace
}  // namespace pk::test
