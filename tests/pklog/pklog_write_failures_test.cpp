// pklog's write path in-process, with the log's system calls failing on purpose through the seam:
// each failure is one line that names the log, exit status 1, and what was written before it
// stays written; an interrupted call is made again, and a file system without locks is written
// unlocked.
#include <gtest/gtest.h>

#include <cerrno>
#include <regex>
#include <sstream>

#include "log/system_calls.hpp"
#include "pklog/cli/command_line.hpp"
#include "tests/pklog/pklog_run.hpp"
#include "tests/support/temp_dir.hpp"

namespace pk::test {
namespace {

// The kinds of call that can be made to fail. kCalls is their number: it sizes the arrays below,
// and as the call of a Failure it matches no kind, so nothing fails.
enum Call { kWrite, kSync, kLock, kCalls };
// Negative, so it can't be mistaken for a real errno value, which is positive.
constexpr int kShortWrite = -1;  // as the errno of a failing write: it stores 100 bytes

struct Failure {
  int call = kCalls;  // none
  int errnoValue = 0;
  int at = 1;  // which call of that kind fails
};
// The fakes are free functions with no fixture to reach, so the tests steer them through these
// globals.
Failure failure;
bool interruptEach = false;
int counts[kCalls]{};
bool interrupted[kCalls]{};

// Counts the call and decides whether it fails, with errno set. With interruptEach, a call first
// fails with EINTR and is taken out of the count again, so its repeat gets the same number: one
// write interrupted once runs the fake twice but leaves counts[kWrite] at 1.
bool failsNow(Call call) {
  ++counts[call];
  if (interruptEach && !interrupted[call]) {
    interrupted[call] = true;
    --counts[call];
    errno = EINTR;
    return true;
  }
  interrupted[call] = false;
  // A short write is left to fakePwrite, since it has to reach the file and succeed in part.
  if (call == failure.call && counts[call] == failure.at && failure.errnoValue != kShortWrite) {
    errno = failure.errnoValue;
    return true;
  }
  return false;
}

ssize_t fakePwrite(int fd, const void* buffer, size_t size, off_t offset) {
  if (failsNow(kWrite)) return -1;
  // failsNow has already counted this call, so the number compared here is its own.
  if (failure.call == kWrite && counts[kWrite] == failure.at && failure.errnoValue == kShortWrite)
    size = 100;
  return realSystemCalls().pwrite(fd, buffer, size, offset);
}
int fakeFdatasync(int fd) {
  return failsNow(kSync) ? -1 : realSystemCalls().fdatasync(fd);
}
int fakeLock(int fd, int command, struct flock* range) {
  return failsNow(kLock) ? -1 : realSystemCalls().lock(fd, command, range);
}

class PklogWriteFailures : public testing::Test {
 protected:
  // Also called by a test between its cases: the log is put back and the counts restart, so `at` 1
  // is again the first call of the case.
  void SetUp() override {
    failure = {};
    interruptEach = false;
    std::fill(std::begin(counts), std::end(counts), 0);
    SystemCalls calls = realSystemCalls();
    calls.pwrite = fakePwrite;
    calls.fdatasync = fakeFdatasync;
    calls.lock = fakeLock;
    setSystemCalls(calls);
    scratch_.writeFile("training.log", kLog);
  }
  void TearDown() override { setSystemCalls(realSystemCalls()); }

  // Runs the command line in this process, where the replaced system calls apply. argv points into
  // the strings of args, which therefore must not change once it is filled.
  RunResult run(std::vector<std::string> args) {
    args.insert(args.begin(), "pklog");
    std::vector<char*> argv;
    for (std::string& arg : args)
      argv.push_back(arg.data());
    std::ostringstream out;
    std::ostringstream err;
    const int status = pklog::runCommandLine(static_cast<int>(argv.size()), argv.data(), out, err);
    return RunResult{status, out.str(), err.str()};
  }

  const std::string kLog = logBytes(74, {{74, {5, 40, 7, 160}}});
  CurrentTempDir scratch_;
};

TEST_F(PklogWriteFailures, EachFailureOfAnAddIsOneLineAndChangesNothing) {
  const std::pair<Failure, std::string> cases[] = {
      {{kWrite, EIO}, "training.log: Input/output error"},
      {{kWrite, EDQUOT}, "training.log: Disk quota exceeded"},
      {{kWrite, kShortWrite}, "training.log: the disk is full: record 74 is cut short"},
      {{kSync, ENOSPC}, "training.log: No space left on device"},
      {{kLock, EBADF}, "training.log: Bad file descriptor"},
  };
  for (const auto& [fault, message] : cases) {
    SCOPED_TRACE(message);
    SetUp();
    failure = fault;
    const RunResult result = run({"add", "3/15", "--weight", "155"});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, "pklog: " + message + "\n");
    EXPECT_EQ(result.out, "");
    // A write that failed may have stored the record or a part of it, never another one.
    const std::string log = *scratch_.readFile("training.log");
    // Record 74 starts at byte 73 * kRecordBytes, so this compares all the records before it.
    EXPECT_EQ(log.substr(0, 73 * kRecordBytes), kLog.substr(0, 73 * kRecordBytes));
  }
}

TEST_F(PklogWriteFailures, AnImportThatFailsSaysHowFarItGotAndWhereTheBackupIs) {
  // Three records apart, so three transfers: the second fails.
  scratch_.writeFile("in.csv", "date,miles\n1/1,1\n1/3,2\n1/5,3\n");
  failure = {kWrite, EIO, 2};
  const RunResult result = run({"import", "in.csv"});
  EXPECT_EQ(result.status, 1);
  EXPECT_TRUE(std::regex_match(
      result.err, std::regex("pklog: training\\.log: Input/output error \\(1 of 3 records were "
                             "written before it; \\./training-[0-9]{8}-[0-9]{6}\\.log holds the "
                             "log as it was\\)\n")))
      << result.err;
  const std::string log = *scratch_.readFile("training.log");
  EXPECT_TRUE(logIs(log.substr(0, kRecordBytes), withWrittenDays("", {{1, {1, 0, 0, 0}}})));
  EXPECT_EQ(log.substr(2 * kRecordBytes), kLog.substr(2 * kRecordBytes));
}

TEST_F(PklogWriteFailures, InterruptedCallsAreMadeAgainAndNoLocksMeansUnlocked) {
  interruptEach = true;
  EXPECT_EQ(run({"add", "3/15", "--weight", "155"}).status, 0);
  EXPECT_EQ(counts[kWrite], 1);
  EXPECT_EQ(counts[kSync], 1);
  EXPECT_EQ(counts[kLock], 2);  // the lock and its release
  interruptEach = false;
  for (const int unsupported : {ENOLCK, EINVAL}) {
    failure = {kLock, unsupported, counts[kLock] + 1};
    const RunResult result = run({"add", "3/15", "--miles", std::to_string(unsupported)});
    EXPECT_EQ(result.status, 0) << result.err;
  }
  EXPECT_TRUE(
      logIs(scratch_.readFile("training.log"), withWrittenDays("", {{74, {EINVAL, 40, 7, 155}}})));
}

}  // namespace
}  // namespace pk::test
