// pklog's memory: an import holds the table of days and the row being read, however long its
// input; a second row for a day is refused before the rest is read; memory running out anywhere
// is one line and exit status 1, with every record of the log whole.
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>

#include "tests/pklog/pklog_run.hpp"
#include "tests/support/temp_dir.hpp"

namespace pk::test {
namespace {

constexpr std::size_t kMiB = 1024 * 1024;

// A file written a piece at a time through one buffer, so that the test never holds the whole
// text: a forked child's peak counts the pages its parent held when it forked, and a sanitizer
// keeps freed memory for a while.
class FileFiller {
 public:
  explicit FileFiller(const std::string& path) : file_(path, std::ios::binary | std::ios::trunc) {}
  ~FileFiller() { flush(); }
  void add(std::string_view text) {
    buffer_.append(text);
    if (buffer_.size() >= 1 << 16) flush();
  }
  void repeat(char c, std::size_t count) {
    while (count > 0) {
      const std::size_t n = std::min<std::size_t>(count, 1 << 16);
      buffer_.append(n, c);
      count -= n;
      if (buffer_.size() >= 1 << 16) flush();
    }
  }

 private:
  void flush() {
    file_.write(buffer_.data(), std::streamsize(buffer_.size()));
    buffer_.clear();
  }
  std::ofstream file_;
  std::string buffer_;
};

// 4000 days with a long note each, `size` bytes in all.
void notedDays(FileFiller& file, std::size_t size) {
  const std::size_t rows = 4000;
  file.add("date,day,miles,notes\n");
  const std::size_t note = size / rows - 16;
  for (std::size_t day = 1; day <= rows; ++day) {
    file.add("," + std::to_string(day) + ",1,");
    file.repeat('x', note);
    file.add("\n");
  }
}

TEST(PklogMemory, AnImportsPeakDoesNotGrowWithItsInput) {
  TempDir dir;
  notedDays(*std::make_unique<FileFiller>(dir.file("in.csv")), kMiB);
  const RunResult small = runPklog(dir.path(), {"import", "--dry-run", "in.csv"});
  ASSERT_EQ(small.status, 0) << small.err;
  EXPECT_EQ(small.out, "4000 to write, 0 unchanged, 0 conflicts (dry run: nothing written)\n");

  const std::pair<std::function<void(FileFiller&)>, std::string> cases[] = {
      {[](FileFiller& file) { notedDays(file, 16 * kMiB - 4096); }, ""},
      // One row of 16 MiB of empty fields, and a header of them.
      {[](FileFiller& file) {
         file.add("date,miles\n");
         file.repeat(',', 16 * kMiB - 11);
       },
       "pklog: in.csv:2: 16777206 fields, the header has 2\n"},
      {[](FileFiller& file) { file.repeat(',', 16 * kMiB); },
       "pklog: in.csv:1: the header names no \"date\" column"},
      {[](FileFiller& file) {
         file.add("date,miles,notes\n3/1,1,\"");
         file.repeat('x', 16 * kMiB - 64);
         file.add("\"\n");
       },
       ""},
  };
  for (const auto& [write, error] : cases) {
    SCOPED_TRACE(error);
    {
      FileFiller file(dir.file("in.csv"));
      write(file);
    }
    const RunResult large = runPklog(dir.path(), {"import", "--dry-run", "in.csv"});
    EXPECT_EQ(large.status, error.empty() ? 0 : 1) << large.err;
    EXPECT_EQ(large.err.substr(0, error.size()), error);
    // Within a megabyte of the small file's peak: none of the 16 MiB is held.
    EXPECT_LT(large.peakKilobytes, small.peakKilobytes + 1024)
        << "1 MiB: " << small.peakKilobytes << " kB";
  }
}

// The input is a pipe that is never closed: the error must come from the rows already read.
TEST(PklogMemory, ASecondRowForADayIsRefusedAtItsLine) {
  TempDir dir;
  const Started started = startProgram(PKLOG_BINARY, {"import", "-"},
                                       RunOptions{dir.path(), std::nullopt, {}, std::nullopt});
  ASSERT_GT(started.pid, 0);
  const std::string rows = "date,miles\n3/1,5\n3/2,6\n2/29,7\n3/3,8\n";
  ASSERT_EQ(write(started.in, rows.data(), rows.size()), ssize_t(rows.size()));
  std::string err;
  bool ended = false;  // its error output closed, as at its exit
  pollfd fd{started.err, POLLIN, 0};
  while (!ended && poll(&fd, 1, 20000) > 0) {
    char buffer[512];
    const ssize_t n = read(started.err, buffer, sizeof buffer);
    if (n > 0) err.append(buffer, std::size_t(n));
    ended = n <= 0;
  }
  if (!ended) {
    kill(started.pid, SIGKILL);
    ADD_FAILURE() << "still reading after the second row for record 60";
  }
  int status = 0;
  waitpid(started.pid, &status, 0);
  close(started.in);
  close(started.out);
  close(started.err);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1);
  EXPECT_EQ(err, "pklog: stdin:4: names record 60, as line 2 does\n");
  EXPECT_FALSE(std::filesystem::exists(dir.file("training.log")));
}

// Every allocation from the n-th on fails, for each n until the command runs through. Each
// command's counts are dealt out to a few shards, n = shard, shard + kShards and so on, each its
// own test that CTest runs beside the others; a shard ends at its first n that runs through,
// past every allocation the command makes.
constexpr int kShards = 4;

struct MemoryCase {
  std::vector<std::string> args;
  int shard;
};

// For the test's name in CTest's list.
void PrintTo(const MemoryCase& c, std::ostream* out) {
  for (const std::string& arg : c.args)
    *out << arg << " ";
  *out << "shard " << c.shard;
}

class PklogMemoryRunningOut : public testing::TestWithParam<MemoryCase> {};

TEST_P(PklogMemoryRunningOut, IsOneLineAndExitStatus1) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "AddressSanitizer's allocator cannot be interposed";
#endif
  const std::string before = logBytes(80, {{61, {5, 40, 7, 160}}});
  // The imported days carry their year's stamp.
  const std::string after = withWrittenDays(before, {{60, {1, 2, 0, 0}}, {62, {3, 4, 0, 0}}});
  const std::vector<std::string>& args = GetParam().args;
  int failed = 0;
  for (int n = GetParam().shard;; n += kShards) {
    ASSERT_LT(n, 20000) << "never ran through";
    TempDir dir;
    dir.writeFile("training.log", before);
    dir.writeFile("in.csv", "date,miles,time\n3/1,1,2\n3/3,3,4\n");
    dir.writeFile(
        "in.json",
        R"([{"date": "3/1", "miles": 1, "time": 2}, {"day": 62, "miles": 3, "time": 4}])");
    RunOptions options{dir.path(),
                       std::nullopt,
                       {"LD_PRELOAD=" PK_FAIL_ALLOC, "PK_FAIL_ALLOC_AFTER=" + std::to_string(n)},
                       std::nullopt};
    const RunResult run = runProgram(PKLOG_BINARY, args, options);
    const std::string log = dir.readFile("training.log").value_or("");
    ASSERT_EQ(log.size(), before.size());
    for (std::size_t at = 0; at < log.size(); at += kRecordBytes) {
      const std::string record = log.substr(at, kRecordBytes);
      ASSERT_TRUE(record == before.substr(at, kRecordBytes) ||
                  logIs(record, after.substr(at, kRecordBytes)))
          << "n " << n << ", record " << at / kRecordBytes + 1;
    }
    if (run.status == 0) {
      EXPECT_EQ(run.err, "");
      if (args[0] == "import") {
        EXPECT_TRUE(logIs(log, after));
      }
      break;
    }
    ++failed;
    ASSERT_EQ(run.status, 1) << "n " << n << ": " << run.err;
    ASSERT_EQ(run.err, "pklog: out of memory; the command was stopped\n") << "n " << n;
  }
  // Each command makes hundreds of allocations; a shard that failed none was not at work.
  EXPECT_GT(failed, 100 / kShards);
}

std::vector<MemoryCase> memoryCases() {
  std::vector<MemoryCase> cases;
  for (const std::vector<std::string>& args : {std::vector<std::string>{"import", "in.csv"},
                                               {"import", "in.json"},
                                               {"export", "-o", "out.csv"}}) {
    for (int shard = 0; shard < kShards; ++shard)
      cases.push_back({args, shard});
  }
  return cases;
}

INSTANTIATE_TEST_SUITE_P(Commands, PklogMemoryRunningOut, testing::ValuesIn(memoryCases()),
                         [](const testing::TestParamInfo<MemoryCase>& info) {
                           std::string name;
                           for (const std::string& arg : info.param.args)
                             for (const char c : arg)
                               if (std::isalnum(static_cast<unsigned char>(c))) name += c;
                           return name + "_" + std::to_string(info.param.shard);
                         });

}  // namespace
}  // namespace pk::test
