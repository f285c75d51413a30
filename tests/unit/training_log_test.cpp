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
#include "tests/support/raised.hpp"
#include "tests/support/temp_dir.hpp"

namespace pk {
namespace {

namespace fs = std::filesystem;
using test::Raised;
using test::recordOf;

Raised errorOf(const std::function<void()>& action) {
  return test::raisedBy(action);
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

TEST_F(TrainingLogTest, RecordHoldsTheFourFieldsLowByteFirstThenTheYearStamp) {
  TrainingLog::open();
  TrainingLog::writeDay(2, DayRecord{5, 160, 45, 7});
  const std::string file = logBytes();
  EXPECT_TRUE(test::logIs(file, test::withDiaryEntry("", 2, {5, 160, 45, 7})));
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

TEST_F(TrainingLogTest, RewriteKeepsOnlyTheLaterValuesAndStampsOverWhatAReadLeftBehind) {
  // A record whose unused bytes are not zero, as another program might leave them.
  writeLogBytes(std::string(2 * kRecordSize, '\xAB'));
  TrainingLog::open();
  EXPECT_EQ(TrainingLog::readDay(2), (DayRecord{-21589, -21589, -21589, -21589}));
  TrainingLog::writeDay(2, DayRecord{1, 2, 3, 4});
  TrainingLog::writeDay(2, DayRecord{9, 8, 7, 6});
  EXPECT_EQ(TrainingLog::readDay(2), (DayRecord{9, 8, 7, 6}));
  const std::optional<std::string> record = recordOf(logBytes(), 2);
  ASSERT_TRUE(record);
  EXPECT_TRUE(test::logIs(record, test::diaryRecordBytes(2, {9, 8, 7, 6})));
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

TEST_F(TrainingLogTest, LoopOfSymbolicLinksIsError51) {
  fs::create_symlink("other.log", kLogFileName);
  fs::create_symlink(kLogFileName, "other.log");
  EXPECT_EQ(errorOf(openLog), (Raised{51, site::kLogOpen}));
}

// A pipe or a socket would take the records and give none back: refused at the open, before any
// question is asked, as a directory is.
TEST_F(TrainingLogTest, PipeOrSocketNamedLikeTheLogIsError75) {
  {
    ASSERT_EQ(mkfifo(kLogFileName, 0666), 0);
    EXPECT_EQ(errorOf(openLog), (Raised{75, site::kLogOpenNotAFile}));
    EXPECT_FALSE(TrainingLog::isOpen());
    fs::remove(kLogFileName);
  }
  {
    const int socketFd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(socketFd, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strcpy(address.sun_path, kLogFileName);
    ASSERT_EQ(bind(socketFd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    const Raised raised = errorOf(openLog);
    ::close(socketFd);
    EXPECT_EQ(raised, (Raised{75, site::kLogOpenNotAFile}));
    fs::remove(kLogFileName);
  }
  {
    // Also at the end of a link.
    ASSERT_EQ(mkfifo("pipe", 0666), 0);
    fs::create_symlink("pipe", kLogFileName);
    EXPECT_EQ(errorOf(openLog), (Raised{75, site::kLogOpenNotAFile}));
  }
}

// A device is the user's choice: /dev/null takes every record, though it cannot sync them.
TEST_F(TrainingLogTest, NullDeviceTakesRecordsThatCannotBeSynced) {
  fs::create_symlink("/dev/null", kLogFileName);
  TrainingLog::open();
  EXPECT_EQ(errorOf([] { TrainingLog::writeDay(1, DayRecord{1, 2, 3, 4}); }), (Raised{0, 0}));
  EXPECT_EQ(TrainingLog::readDay(1), DayRecord{});
}

// Links in a sticky directory that anyone may write, as /tmp is: followed only where the kernel's
// rule would follow them, whatever the machine's own setting. The test runs as root and plants
// links owned by another user with lchown.
constexpr uid_t kOtherUser = 65534;

struct LinkCase {
  const char* name;
  mode_t sharedMode;  // of the directory that holds the links
  uid_t sharedOwner;  // its owner
  uid_t linkOwner;    // the owner of training.log, a link in that directory
  bool targetExists;  // false: a dangling link, whose target an open would create
  bool throughChain;  // training.log is the user's own link to a second link, the one cased
  bool followed;
};

const LinkCase kLinkCases[] = {
    {"OwnLinkInSharedDirectory", 01777, 0, 0, true, false, true},
    {"PlantedLinkInSharedDirectory", 01777, 0, kOtherUser, true, false, false},
    {"PlantedDanglingLink", 01777, 0, kOtherUser, false, false, false},
    {"LinkOfTheDirectorysOwner", 01777, kOtherUser, kOtherUser, true, false, true},
    {"PlantedLinkInStickyDirectoryOnlyItsOwnerWrites", 01755, 0, kOtherUser, true, false, true},
    {"PlantedLinkInDirectoryWithoutStickyBit", 0777, 0, kOtherUser, true, false, true},
    {"OwnLinkToAPlantedLink", 01777, 0, kOtherUser, true, true, false},
    {"OwnLinkToAPlantedDanglingLink", 01777, 0, kOtherUser, false, true, false},
};

void PrintTo(const LinkCase& c, std::ostream* out) {
  *out << c.name;
}

class TrainingLogLinkTest : public TrainingLogTest, public testing::WithParamInterface<LinkCase> {};

TEST_P(TrainingLogLinkTest, FollowedOnlyAsTheKernelsRuleWould) {
  const LinkCase& c = GetParam();
  if (geteuid() != 0) GTEST_SKIP() << "links of another user need root to make";
  // The target: a file of root's, outside the shared directory.
  const fs::path target = fs::path(scratch_.path()) / "owned-by-root";
  const std::string original(kRecordSize, '\x5A');
  if (c.targetExists) {
    std::ofstream out(target, std::ios::binary);
    out.write(original.data(), static_cast<std::streamsize>(original.size()));
  }
  const fs::path shared = fs::path(scratch_.path()) / "shared";
  fs::create_directory(shared);
  ASSERT_EQ(chown(shared.c_str(), c.sharedOwner, c.sharedOwner), 0);
  ASSERT_EQ(chmod(shared.c_str(), c.sharedMode), 0);
  fs::current_path(shared);
  const char* cased = c.throughChain ? "planted" : kLogFileName;
  fs::create_symlink(target, cased);
  ASSERT_EQ(lchown(cased, c.linkOwner, c.linkOwner), 0);
  if (c.throughChain) fs::create_symlink(shared / "planted", kLogFileName);

  const Raised raised = errorOf([] {
    TrainingLog::open();
    TrainingLog::writeDay(1, DayRecord{1, 2, 3, 4});
  });
  TrainingLog::close();
  if (c.followed) {
    EXPECT_EQ(raised, (Raised{0, 0}));
    std::ifstream in(target, std::ios::binary);
    const std::string written{std::istreambuf_iterator<char>(in), {}};
    EXPECT_TRUE(test::logIs(written, test::diaryRecordBytes(1, {1, 2, 3, 4})));
  } else {
    EXPECT_EQ(raised, (Raised{75, site::kLogOpenForeignLink}));
    if (c.targetExists) {
      std::ifstream in(target, std::ios::binary);
      EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), original);
    } else {
      EXPECT_FALSE(fs::exists(target)) << "the open created the link's target";
    }
  }
}

INSTANTIATE_TEST_SUITE_P(TrainingLog, TrainingLogLinkTest, testing::ValuesIn(kLinkCases),
                         [](const testing::TestParamInfo<LinkCase>& info) {
                           return info.param.name;
                         });

TEST_F(TrainingLogTest, PlantedLinkToADirectoryOnTheWayIsRefused) {
  if (geteuid() != 0) GTEST_SKIP() << "links of another user need root to make";
  const fs::path shared = fs::path(scratch_.path()) / "shared";
  const fs::path elsewhere = fs::path(scratch_.path()) / "elsewhere";
  fs::create_directory(shared);
  fs::create_directory(elsewhere);
  ASSERT_EQ(chmod(shared.c_str(), 01777), 0);
  fs::create_symlink(elsewhere, shared / "dir");
  ASSERT_EQ(lchown((shared / "dir").c_str(), kOtherUser, kOtherUser), 0);
  // The user's own link, through a directory link planted by someone else.
  fs::create_symlink(shared / "dir" / kLogFileName, kLogFileName);
  EXPECT_EQ(errorOf(openLog), (Raised{75, site::kLogOpenForeignLink}));
  EXPECT_FALSE(fs::exists(elsewhere / kLogFileName));
  // Once the link on the way is the user's, the log is created at its end.
  ASSERT_EQ(lchown((shared / "dir").c_str(), 0, 0), 0);
  TrainingLog::open();
  EXPECT_TRUE(fs::is_regular_file(elsewhere / kLogFileName));
}

// Another program puts a new file in the log's place while it is open (an editor, a backup or a
// sync tool): each record goes into the file the name points to when it is written.
TEST_F(TrainingLogTest, RecordGoesIntoTheFileThatReplacedTheOpenLog) {
  writeLogBytes(std::string(kRecordSize, '\xAB'));
  TrainingLog::open();
  // Renamed over, as editors do.
  writeLogBytes({});
  {
    std::ofstream out("copy", std::ios::binary);
    out << std::string(2 * kRecordSize, '\xCD');
  }
  fs::rename("copy", kLogFileName);
  TrainingLog::writeDay(1, DayRecord{1, 2, 3, 4});
  EXPECT_TRUE(test::logIs(
      logBytes(), test::withDiaryEntry(std::string(2 * kRecordSize, '\xCD'), 1, {1, 2, 3, 4})));
  // Removed: created anew, as at the open.
  fs::remove(kLogFileName);
  TrainingLog::writeDay(2, DayRecord{5, 6, 7, 8});
  EXPECT_EQ(logSize(), 2u * kRecordSize);
  EXPECT_EQ(TrainingLog::readDay(2), (DayRecord{5, 6, 7, 8}));
  // Replaced by something that is no log: the open's error, and nothing said to be stored.
  fs::remove(kLogFileName);
  fs::create_directory(kLogFileName);
  EXPECT_EQ(errorOf([] {
              TrainingLog::writeDay(3, DayRecord{1, 1, 1, 1});
            }),
            (Raised{75, site::kLogWriteReopen}));
}

// Failures injected through the seam: each call kind can fail with a chosen errno, be
// interrupted once, and is counted.

enum Call {
  kOpen,    // the log itself, for reading and writing
  kLookup,  // a link or a directory on the way, opened without following it
  kCreate,
  kOpenDirectory,  // the directory of a new log, for its sync
  kStat,
  kReadLink,
  kSyncDirectory,
  kWrite,
  kRead,
  kSyncData,
  kIdentity,  // the machine's id, read once for the writer identity every write carries
  kCalls
};
constexpr int kNoCall = -1;
constexpr int kShortWrite = 0;  // as the errno of a failing write: it stores 100 bytes

std::array<int, kCalls> callCounts{};
int failingCall = kNoCall;
int failingErrno = 0;
bool interruptFirstCall = false;
// Run after each write the file accepted, before the log looks at its name again.
std::function<void()> afterWrite;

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

int fakeOpenat(int directory, const char* path, int flags, mode_t mode) {
  const std::string_view name(path);
  const Call call = name == "/etc/machine-id" || name == "/var/lib/dbus/machine-id" ? kIdentity
                    : name == "."                                                   ? kOpenDirectory
                    : (flags & O_CREAT) != 0                                        ? kCreate
                    : (flags & O_PATH) != 0                                         ? kLookup
                                                                                    : kOpen;
  return failsNow(call) ? -1 : realSystemCalls().openat(directory, path, flags, mode);
}
int fakeFstatat(int directory, const char* path, struct stat* status, int flags) {
  return failsNow(kStat) ? -1 : realSystemCalls().fstatat(directory, path, status, flags);
}
ssize_t fakeReadlinkat(int directory, const char* path, char* buffer, size_t size) {
  return failsNow(kReadLink) ? -1 : realSystemCalls().readlinkat(directory, path, buffer, size);
}
ssize_t fakePread(int fd, void* buffer, size_t size, off_t offset) {
  return failsNow(kRead) ? -1 : realSystemCalls().pread(fd, buffer, size, offset);
}
ssize_t fakePwrite(int fd, const void* buffer, size_t size, off_t offset) {
  if (failsNow(kWrite)) return -1;
  if (failingCall == kWrite && failingErrno == kShortWrite) size = 100;
  const ssize_t written = realSystemCalls().pwrite(fd, buffer, size, offset);
  if (afterWrite) afterWrite();
  return written;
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
  afterWrite = nullptr;
  SystemCalls calls = realSystemCalls();
  calls.openat = fakeOpenat;
  calls.fstatat = fakeFstatat;
  calls.readlinkat = fakeReadlinkat;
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
  // The log was not replaced: the writes opened nothing anew.
  EXPECT_EQ(callCounts[kOpen], 1);
  EXPECT_EQ(callCounts[kCreate], 1);
  TrainingLog::close();
  // An existing log is opened as it is: no creation, no directory sync.
  TrainingLog::open();
  EXPECT_EQ(callCounts[kOpen], 2);
  EXPECT_EQ(callCounts[kCreate], 1);
  EXPECT_EQ(callCounts[kSyncDirectory], 1);
  // Each write read its record first, to see which year's values it held, and the second the
  // first record too, for the day the log's stamps began.
  EXPECT_EQ(callCounts[kRead], 3);
  // A refused day number reaches no system call.
  EXPECT_EQ(errorOf([] { TrainingLog::readDay(0); }).first, 63);
  EXPECT_EQ(errorOf([] { TrainingLog::writeDay(0, DayRecord{}); }).first, 63);
  EXPECT_EQ(callCounts[kRead], 3);
  EXPECT_EQ(callCounts[kWrite], 2);
}

TEST_F(TrainingLogTest, InterruptedCallsAreRepeated) {
  useFakeCalls(kNoCall, 0, true);
  TrainingLog::open();
  TrainingLog::writeDay(7, DayRecord{1, 2, 3, 4});
  EXPECT_EQ(TrainingLog::readDay(7), (DayRecord{1, 2, 3, 4}));
  for (const Call call : {kOpen, kCreate, kOpenDirectory, kSyncDirectory, kWrite, kSyncData}) {
    EXPECT_EQ(callCounts[call], 2) << "call " << call;
  }
  // The write's read of the record, interrupted and repeated, then the read.
  EXPECT_EQ(callCounts[kRead], 3);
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
    {"UnknownErrno", kOpen, 4000, {51, site::kLogOpen}},
    {"StatFails", kStat, ENOMEM, {7, site::kLogWriteReopen}},
    // The directory sync of a new log is a measure of ours: the log works without it.
    {"DirectoryCannotBeOpened", kOpenDirectory, EMFILE, {0, 0}},
    {"DirectoryMayNotBeRead", kOpenDirectory, EACCES, {0, 0}},
    {"DirectorySyncFails", kSyncDirectory, EIO, {0, 0}},
    {"DirectorySyncUnsupported", kSyncDirectory, EINVAL, {0, 0}},
    {"MediumFaultOnWrite", kWrite, EIO, {72, site::kLogWrite}},
    {"QuotaExceeded", kWrite, EDQUOT, {61, site::kLogWrite}},
    {"FileSizeLimit", kWrite, EFBIG, {61, site::kLogWrite}},
    {"ShortWrite", kWrite, kShortWrite, {61, site::kLogWriteShort}},
    {"DataSyncFails", kSyncData, EIO, {72, site::kLogWriteSync}},
    {"DataSyncFindsDiskFull", kSyncData, ENOSPC, {61, site::kLogWriteSync}},
    {"DataSyncFindsQuotaFull", kSyncData, EDQUOT, {61, site::kLogWriteSync}},
    // The file took the write but cannot be synced: the record is stored as far as it can be.
    {"DataSyncUnsupported", kSyncData, EINVAL, {0, 0}},
    {"DataSyncOnReadOnlyFileSystem", kSyncData, EROFS, {0, 0}},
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
  const bool openFailed = fault.raised.second == site::kLogOpen;
  EXPECT_EQ(TrainingLog::isOpen(), !openFailed);
  TrainingLog::close();
  EXPECT_EQ(lowestFreeDescriptor(), freeBefore);
  if (fault.errnoValue == kShortWrite) {
    EXPECT_EQ(logSize(), 100u);
  }
}

INSTANTIATE_TEST_SUITE_P(TrainingLog, TrainingLogFaultTest, testing::ValuesIn(kFaults),
                         [](const testing::TestParamInfo<Fault>& info) { return info.param.name; });

// The calls that only a link makes fail as every other call does, and leave nothing open.
TEST_F(TrainingLogTest, FailuresOnTheWayThroughALinkBecomeTheirRunTimeErrors) {
  struct Case {
    Call call;
    int errnoValue;
    Raised raised;
  };
  const Case cases[] = {
      {kLookup, ENOMEM, {7, site::kLogOpen}},
      {kReadLink, EIO, {72, site::kLogOpen}},
  };
  fs::create_symlink("data", kLogFileName);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.call);
    const int freeBefore = lowestFreeDescriptor();
    useFakeCalls(c.call, c.errnoValue, false);
    EXPECT_EQ(errorOf(openLog), c.raised);
    EXPECT_FALSE(TrainingLog::isOpen());
    EXPECT_EQ(lowestFreeDescriptor(), freeBefore);
    EXPECT_FALSE(fs::exists("data"));
  }
  // Interrupted once each, they are repeated, and the link's target is created.
  useFakeCalls(kNoCall, 0, true);
  TrainingLog::open();
  EXPECT_EQ(callCounts[kLookup], 2);
  EXPECT_EQ(callCounts[kReadLink], 2);
  EXPECT_TRUE(fs::is_regular_file("data"));
}

// Replaced between the write and the look at the name: written again into the new file.
TEST_F(TrainingLogTest, LogReplacedJustAfterTheWriteGetsTheRecordToo) {
  writeLogBytes({});
  useFakeCalls(kNoCall, 0, false);
  TrainingLog::open();
  int replacements = 1;
  afterWrite = [&replacements] {
    if (replacements-- <= 0) return;
    { std::ofstream out("copy", std::ios::binary); }
    fs::rename("copy", kLogFileName);
  };
  TrainingLog::writeDay(1, DayRecord{1, 2, 3, 4});
  EXPECT_EQ(callCounts[kWrite], 2);
  EXPECT_EQ(TrainingLog::readDay(1), (DayRecord{1, 2, 3, 4}));
  TrainingLog::close();
  EXPECT_EQ(test::fieldsOf(logBytes(), 1), (test::LogFields{1, 2, 3, 4}));
  // Replaced after every write: no record can be said to be stored.
  replacements = 100;
  TrainingLog::open();
  EXPECT_EQ(errorOf([] {
              TrainingLog::writeDay(2, DayRecord{1, 2, 3, 4});
            }),
            (Raised{51, site::kLogWriteReplaced}));
  afterWrite = nullptr;
}

}  // namespace
}  // namespace pk
