// The log file in a fresh directory per test: file sizes and bytes, zeros where nothing was
// written, the refused day numbers, and each failure, provoked for real or through the seam.
#include <fcntl.h>
#include <grp.h>
#include <linux/fs.h>
#include <spawn.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <array>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <ostream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/run_state.hpp"
#include "log/log_sites.hpp"
#include "log/record_format.hpp"
#include "log/system_calls.hpp"
#include "log/training_log.hpp"
#include "rules/run_time_error.hpp"
#include "tests/support/log_bytes.hpp"
#include "tests/support/temp_dir.hpp"

namespace pk {
namespace {

namespace fs = std::filesystem;
using test::recordOf;
// The number and location of a run-time error; {0, 0} when none was raised.
using Raised = std::pair<int, int>;

Raised errorOf(const std::function<void()>& action) {
  try {
    action();
  } catch (const RunTimeError& error) {
    return {error.number, error.location};
  }
  return {0, 0};
}

void openLog() {
  TrainingLog::open();
}

std::string logBytes() {
  std::ifstream in(kLogFileName, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void writeLogBytes(std::string_view bytes) {
  std::ofstream out(kLogFileName, std::ios::binary);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::uintmax_t logSize() {
  return fs::file_size(kLogFileName);
}

// The descriptor the next open would get: unchanged after an operation unless it leaked one.
int lowestFreeDescriptor() {
  const int fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
  ::close(fd);
  return fd;
}

// Each test runs in a directory of its own, removed afterwards, with the real system calls.
class TrainingLogTest : public testing::Test {
 protected:
  void SetUp() override { resetRunState(); }
  void TearDown() override { resetRunState(); }

  test::CurrentTempDir scratch_;
};

TEST_F(TrainingLogTest, MissingLogIsCreatedEmptyWithTheUmaskApplied) {
  const mode_t previousMask = umask(027);
  TrainingLog::open();
  umask(previousMask);
  EXPECT_TRUE(TrainingLog::isOpen());
  EXPECT_EQ(logSize(), 0u);
  struct stat status {};
  ASSERT_EQ(stat(kLogFileName, &status), 0);
  EXPECT_EQ(status.st_mode & 0777, 0640u);
  EXPECT_EQ(TrainingLog::readDay(1), DayRecord{});
  EXPECT_EQ(TrainingLog::readDay(365), DayRecord{});
  EXPECT_EQ(logSize(), 0u);
}

TEST_F(TrainingLogTest, WritingADayExtendsTheFileToItsRecord) {
  struct Case {
    DayNumber day;
    std::uintmax_t size;
  };
  const Case cases[] = {{3, 384}, {433, 55'424}, {32767, 32767u * 128u}};
  TrainingLog::open();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.day);
    TrainingLog::writeDay(c.day, DayRecord{1, 2, 3, 4});
    EXPECT_EQ(logSize(), c.size);
    EXPECT_EQ(TrainingLog::readDay(c.day), (DayRecord{1, 2, 3, 4}));
  }
  // The gaps left before day 3 and between the records read as zeros.
  EXPECT_EQ(TrainingLog::readDay(1), DayRecord{});
  EXPECT_EQ(TrainingLog::readDay(2), DayRecord{});
  EXPECT_EQ(TrainingLog::readDay(432), DayRecord{});
  EXPECT_EQ(TrainingLog::readDay(434), DayRecord{});
}

TEST_F(TrainingLogTest, RecordHoldsTheFourFieldsLowByteFirstThenZeros) {
  TrainingLog::open();
  TrainingLog::writeDay(2, DayRecord{5, 160, 45, 7});
  const std::string file = logBytes();
  EXPECT_EQ(file, test::withDay("", 2, {5, 160, 45, 7}));
  EXPECT_EQ(file.substr(kRecordSize, 8), std::string_view("\x05\x00\xA0\x00\x2D\x00\x07\x00", 8));
}

TEST_F(TrainingLogTest, ExtremeValuesSurviveAWriteAndARead) {
  const DayRecord extremes{-1, 32767, -32768, 0};
  TrainingLog::open();
  TrainingLog::writeDay(1, extremes);
  TrainingLog::close();
  const std::optional<std::string> record = recordOf(logBytes(), 1);
  ASSERT_TRUE(record);
  EXPECT_EQ(record->substr(0, 8), std::string_view("\xFF\xFF\xFF\x7F\x00\x80\x00\x00", 8));
  EXPECT_EQ(test::fieldsOf(logBytes(), 1), (test::LogFields{-1, 32767, -32768, 0}));
  TrainingLog::open();
  EXPECT_EQ(TrainingLog::readDay(1), extremes);
}

TEST_F(TrainingLogTest, RewriteKeepsOnlyTheLaterValuesAndZerosWhatAReadLeftBehind) {
  // A record whose unused bytes are not zero, as another program might leave them.
  writeLogBytes(std::string(2 * kRecordSize, '\xAB'));
  TrainingLog::open();
  EXPECT_EQ(TrainingLog::readDay(2), (DayRecord{-21589, -21589, -21589, -21589}));
  TrainingLog::writeDay(2, DayRecord{1, 2, 3, 4});
  TrainingLog::writeDay(2, DayRecord{9, 8, 7, 6});
  EXPECT_EQ(TrainingLog::readDay(2), (DayRecord{9, 8, 7, 6}));
  const std::optional<std::string> record = recordOf(logBytes(), 2);
  ASSERT_TRUE(record);
  EXPECT_EQ(record->substr(8), std::string(kRecordSize - 8, '\0'));
  EXPECT_EQ(recordOf(logBytes(), 1), std::string(kRecordSize, '\xAB'));
}

TEST_F(TrainingLogTest, TruncatedLastRecordKeepsItsBytesAndReadsZerosForTheRest) {
  const std::string file = std::string(kRecordSize, '\0') + "\x01\x02\x03\x04\x05";
  writeLogBytes(file);
  TrainingLog::open();
  EXPECT_EQ(TrainingLog::readDay(2), (DayRecord{0x0201, 0x0403, 0x0005, 0}));
  EXPECT_EQ(TrainingLog::readDay(3), DayRecord{});
  EXPECT_EQ(TrainingLog::readDay(32767), DayRecord{});
  EXPECT_EQ(logSize(), file.size());
}

TEST_F(TrainingLogTest, DayZeroOrLessIsError63WithNothingWritten) {
  TrainingLog::open();
  for (const DayNumber day : {DayNumber{0}, DayNumber{-1}, DayNumber{-32768}}) {
    SCOPED_TRACE(day);
    EXPECT_EQ(errorOf([day] {
                TrainingLog::writeDay(day, DayRecord{1, 2, 3, 4});
              }),
              (Raised{63, site::kLogWriteDayNumber}));
    EXPECT_EQ(errorOf([day] { TrainingLog::readDay(day); }), (Raised{63, site::kLogReadDayNumber}));
  }
  EXPECT_EQ(logSize(), 0u);
}

TEST_F(TrainingLogTest, SecondOpenIsError55AndCloseOfAClosedLogDoesNothing) {
  TrainingLog::open();
  EXPECT_EQ(errorOf(openLog), (Raised{55, site::kLogOpenTwice}));
  // The log that was open stays open and usable.
  ASSERT_TRUE(TrainingLog::isOpen());
  TrainingLog::writeDay(1, DayRecord{1, 2, 3, 4});
  EXPECT_EQ(TrainingLog::readDay(1), (DayRecord{1, 2, 3, 4}));
  TrainingLog::close();
  EXPECT_FALSE(TrainingLog::isOpen());
  TrainingLog::close();
  EXPECT_FALSE(TrainingLog::isOpen());
  EXPECT_EQ(errorOf(openLog), (Raised{0, 0}));
}

// Failures the file system really produces.

TEST_F(TrainingLogTest, DirectoryNamedLikeTheLogIsError75) {
  fs::create_directory(kLogFileName);
  EXPECT_EQ(errorOf(openLog), (Raised{75, site::kLogOpen}));
  EXPECT_FALSE(TrainingLog::isOpen());
}

// Runs the action in a child process as an ordinary user (root passes every permission check)
// and gives back the error it raised; {-1, -1} when the child could not give up root.
Raised errorAsOrdinaryUser(void (*action)()) {
  int channel[2];
  if (pipe(channel) != 0) return {-1, -1};
  const pid_t child = fork();
  if (child == 0) {
    ::close(channel[0]);
    constexpr gid_t kNobody = 65534;
    int result[2] = {-1, -1};
    if (geteuid() != 0 ||
        (setgroups(0, nullptr) == 0 && setgid(kNobody) == 0 && setuid(kNobody) == 0)) {
      result[0] = result[1] = 0;
      try {
        action();
      } catch (const RunTimeError& error) {
        result[0] = error.number;
        result[1] = error.location;
      }
    }
    const bool sent = write(channel[1], result, sizeof result) == sizeof result;
    _exit(sent ? 0 : 1);
  }
  ::close(channel[1]);
  int result[2] = {-1, -1};
  if (child < 0 || read(channel[0], result, sizeof result) != sizeof result) result[0] = -2;
  ::close(channel[0]);
  if (child > 0) waitpid(child, nullptr, 0);
  return {result[0], result[1]};
}

TEST_F(TrainingLogTest, ReadOnlyFileIsError75) {
  writeLogBytes({});
  ASSERT_EQ(chmod(kLogFileName, 0444), 0);
  // The ordinary user must reach the file, so that only its own permissions refuse it.
  ASSERT_EQ(chmod(scratch_.path().c_str(), 0755), 0);
  const Raised raised = errorAsOrdinaryUser(openLog);
  if (raised.first == -1) GTEST_SKIP() << "this process cannot give up its root privileges";
  EXPECT_EQ(raised, (Raised{75, site::kLogOpen}));
}

TEST_F(TrainingLogTest, ImmutableFileIsError75) {
  writeLogBytes({});
  const int fd = ::open(kLogFileName, O_RDONLY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  int flags = 0;
  if (ioctl(fd, FS_IOC_GETFLAGS, &flags) != 0) {
    ::close(fd);
    GTEST_SKIP() << "this file system has no file attributes";
  }
  int immutable = flags | FS_IMMUTABLE_FL;
  if (ioctl(fd, FS_IOC_SETFLAGS, &immutable) != 0) {
    ::close(fd);
    GTEST_SKIP() << "no permission to make a file immutable";
  }
  const Raised raised = errorOf(openLog);
  // Made removable again before anything can stop the test.
  ioctl(fd, FS_IOC_SETFLAGS, &flags);
  ::close(fd);
  EXPECT_EQ(raised, (Raised{75, site::kLogOpen}));
}

TEST_F(TrainingLogTest, RunningProgramNamedLikeTheLogIsError75) {
  std::error_code failed;
  fs::copy_file("/bin/sleep", kLogFileName, failed);
  if (failed) GTEST_SKIP() << "no /bin/sleep to run";
  fs::permissions(kLogFileName, fs::perms::owner_all);
  char name[] = "training.log";
  char seconds[] = "60";
  char* arguments[] = {name, seconds, nullptr};
  pid_t program = 0;
  // posix_spawn returns once the program runs, and from then on its file may not be written.
  if (posix_spawn(&program, "./training.log", nullptr, nullptr, arguments, environ) != 0) {
    GTEST_SKIP() << "cannot run a program from the temporary directory";
  }
  const Raised raised = errorOf(openLog);
  kill(program, SIGKILL);
  waitpid(program, nullptr, 0);
  EXPECT_EQ(raised, (Raised{75, site::kLogOpen}));
}

TEST_F(TrainingLogTest, RemovedCurrentDirectoryIsError76) {
  const fs::path gone = fs::path(scratch_.path()) / "gone";
  fs::create_directory(gone);
  fs::current_path(gone);
  fs::remove(gone);
  EXPECT_EQ(errorOf(openLog), (Raised{76, site::kLogOpen}));
}

TEST_F(TrainingLogTest, TooManyOpenFilesIsError67) {
  rlimit saved{};
  ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &saved), 0);
  rlimit lowered = saved;
  lowered.rlim_cur = static_cast<rlim_t>(lowestFreeDescriptor());
  ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &lowered), 0);
  const Raised raised = errorOf(openLog);
  ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &saved), 0);
  EXPECT_EQ(raised, (Raised{67, site::kLogOpen}));
}

TEST_F(TrainingLogTest, FullDeviceIsError61) {
  fs::create_symlink("/dev/full", kLogFileName);
  TrainingLog::open();
  EXPECT_EQ(errorOf([] {
              TrainingLog::writeDay(1, DayRecord{5, 160, 45, 7});
            }),
            (Raised{61, site::kLogWrite}));
}

TEST_F(TrainingLogTest, SocketNamedLikeTheLogIsError57) {
  const int socketFd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  ASSERT_GE(socketFd, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strcpy(address.sun_path, kLogFileName);
  ASSERT_EQ(bind(socketFd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
  const Raised raised = errorOf(openLog);
  ::close(socketFd);
  EXPECT_EQ(raised, (Raised{57, site::kLogOpen}));
}

// Failures injected through the seam: each call kind can fail with a chosen errno, be
// interrupted once, and is counted.

enum Call { kOpen, kCreate, kOpenDirectory, kSyncDirectory, kWrite, kRead, kSyncData, kCalls };
constexpr int kNoCall = -1;
constexpr int kShortWrite = 0;  // as the errno of a failing write: it stores 100 bytes

std::array<int, kCalls> callCounts{};
int failingCall = kNoCall;
int failingErrno = 0;
bool interruptFirstCall = false;

// Counts the call; true when it is to fail now, with errno set.
bool failsNow(Call call) {
  ++callCounts[call];
  if (interruptFirstCall && callCounts[call] == 1) {
    errno = EINTR;
    return true;
  }
  if (call == failingCall && !(call == kWrite && failingErrno == kShortWrite)) {
    errno = failingErrno;
    return true;
  }
  return false;
}

int fakeOpen(const char* path, int flags, mode_t mode) {
  const Call call = std::string_view(path) == "." ? kOpenDirectory
                    : (flags & O_CREAT) != 0      ? kCreate
                                                  : kOpen;
  return failsNow(call) ? -1 : realSystemCalls().open(path, flags, mode);
}
ssize_t fakePread(int fd, void* buffer, size_t size, off_t offset) {
  return failsNow(kRead) ? -1 : realSystemCalls().pread(fd, buffer, size, offset);
}
ssize_t fakePwrite(int fd, const void* buffer, size_t size, off_t offset) {
  if (failsNow(kWrite)) return -1;
  if (failingCall == kWrite && failingErrno == kShortWrite) size = 100;
  return realSystemCalls().pwrite(fd, buffer, size, offset);
}
int fakeFdatasync(int fd) {
  return failsNow(kSyncData) ? -1 : realSystemCalls().fdatasync(fd);
}
int fakeFsync(int fd) {
  return failsNow(kSyncDirectory) ? -1 : realSystemCalls().fsync(fd);
}

void useFakeCalls(int call, int errnoValue, bool interruptFirst) {
  callCounts = {};
  failingCall = call;
  failingErrno = errnoValue;
  interruptFirstCall = interruptFirst;
  SystemCalls calls = realSystemCalls();
  calls.open = fakeOpen;
  calls.pread = fakePread;
  calls.pwrite = fakePwrite;
  calls.fdatasync = fakeFdatasync;
  calls.fsync = fakeFsync;
  Seams seams;
  seams.systemCalls = calls;
  resetRunState(seams);
}

TEST_F(TrainingLogTest, SyncsEveryWriteAndTheDirectoryOfANewLog) {
  useFakeCalls(kNoCall, 0, false);
  TrainingLog::open();
  EXPECT_EQ(callCounts[kCreate], 1);
  EXPECT_EQ(callCounts[kSyncDirectory], 1);
  TrainingLog::writeDay(1, DayRecord{1, 2, 3, 4});
  TrainingLog::writeDay(2, DayRecord{1, 2, 3, 4});
  EXPECT_EQ(callCounts[kWrite], 2);
  EXPECT_EQ(callCounts[kSyncData], 2);
  TrainingLog::close();
  // An existing log is opened as it is: no creation, no directory sync.
  TrainingLog::open();
  EXPECT_EQ(callCounts[kOpen], 2);
  EXPECT_EQ(callCounts[kCreate], 1);
  EXPECT_EQ(callCounts[kSyncDirectory], 1);
  // A refused day number reaches no system call.
  EXPECT_EQ(errorOf([] { TrainingLog::readDay(0); }).first, 63);
  EXPECT_EQ(errorOf([] { TrainingLog::writeDay(0, DayRecord{}); }).first, 63);
  EXPECT_EQ(callCounts[kRead], 0);
  EXPECT_EQ(callCounts[kWrite], 2);
}

TEST_F(TrainingLogTest, InterruptedCallsAreRepeated) {
  useFakeCalls(kNoCall, 0, true);
  TrainingLog::open();
  TrainingLog::writeDay(7, DayRecord{1, 2, 3, 4});
  EXPECT_EQ(TrainingLog::readDay(7), (DayRecord{1, 2, 3, 4}));
  for (const Call call :
       {kOpen, kCreate, kOpenDirectory, kSyncDirectory, kWrite, kRead, kSyncData}) {
    EXPECT_EQ(callCounts[call], 2) << "call " << call;
  }
  EXPECT_EQ(logSize(), 7u * kRecordSize);
}

struct Fault {
  const char* name;
  Call call;
  int errnoValue;
  Raised raised;
};

const Fault kFaults[] = {
    {"ReadOnlyMediumOnOpen", kOpen, EROFS, {70, site::kLogOpen}},
    {"ReadOnlyMediumOnCreate", kCreate, EROFS, {70, site::kLogOpen}},
    {"NoMediumInTheDrive", kOpen, ENOMEDIUM, {71, site::kLogOpen}},
    {"NotADirectoryOnCreate", kCreate, ENOTDIR, {76, site::kLogOpen}},
    {"SystemFileTableFull", kOpen, ENFILE, {67, site::kLogOpen}},
    {"OutOfMemory", kOpen, ENOMEM, {7, site::kLogOpen}},
    {"DeviceMissing", kOpen, ENXIO, {57, site::kLogOpen}},
    {"NoSuchDevice", kOpen, ENODEV, {57, site::kLogOpen}},
    {"LoopOfSymbolicLinks", kOpen, ELOOP, {51, site::kLogOpen}},
    {"UnknownErrno", kOpen, 4000, {51, site::kLogOpen}},
    {"DirectoryCannotBeOpened", kOpenDirectory, EMFILE, {67, site::kLogOpenDirectory}},
    {"DirectorySyncFails", kSyncDirectory, EIO, {72, site::kLogOpenDirectorySync}},
    {"DirectorySyncUnsupported", kSyncDirectory, EINVAL, {0, 0}},
    {"MediumFaultOnWrite", kWrite, EIO, {72, site::kLogWrite}},
    {"QuotaExceeded", kWrite, EDQUOT, {61, site::kLogWrite}},
    {"FileSizeLimit", kWrite, EFBIG, {61, site::kLogWrite}},
    {"ShortWrite", kWrite, kShortWrite, {61, site::kLogWriteShort}},
    {"DataSyncFails", kSyncData, EIO, {72, site::kLogWriteSync}},
    {"DataSyncFindsDiskFull", kSyncData, ENOSPC, {61, site::kLogWriteSync}},
    {"MediumFaultOnRead", kRead, EIO, {72, site::kLogRead}},
    {"UnrecognisedMediumOnRead", kRead, EMEDIUMTYPE, {72, site::kLogRead}},
};

void PrintTo(const Fault& fault, std::ostream* out) {
  *out << fault.name;
}

class TrainingLogFaultTest : public TrainingLogTest, public testing::WithParamInterface<Fault> {};

TEST_P(TrainingLogFaultTest, BecomesItsRunTimeError) {
  const Fault& fault = GetParam();
  const int freeBefore = lowestFreeDescriptor();
  useFakeCalls(fault.call, fault.errnoValue, false);
  const Raised raised = errorOf([] {
    TrainingLog::open();
    TrainingLog::writeDay(1, DayRecord{1, 2, 3, 4});
    TrainingLog::readDay(1);
  });
  EXPECT_EQ(raised, fault.raised);
  // An open that fails leaves the log closed and no descriptor behind.
  const bool openFailed = fault.raised.second == site::kLogOpen ||
                          fault.raised.second == site::kLogOpenDirectory ||
                          fault.raised.second == site::kLogOpenDirectorySync;
  EXPECT_EQ(TrainingLog::isOpen(), !openFailed);
  TrainingLog::close();
  EXPECT_EQ(lowestFreeDescriptor(), freeBefore);
  if (fault.errnoValue == kShortWrite) {
    EXPECT_EQ(logSize(), 100u);
  }
}

INSTANTIATE_TEST_SUITE_P(TrainingLog, TrainingLogFaultTest, testing::ValuesIn(kFaults),
                         [](const testing::TestParamInfo<Fault>& info) { return info.param.name; });

}  // namespace
}  // namespace pk
