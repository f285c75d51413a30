// The log written where the user means it, or not at all, through the real program: links planted
// in a shared directory, a log replaced while a dialogue waits, directories that may be written
// but not read, files that take no sync, and files that are no log.
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/log_bytes.hpp"
#include "tests/support/other_user.hpp"
#include "tests/support/program_screen.hpp"
#include "tests/support/pty_session.hpp"
#include "tests/support/record_lock.hpp"
#include "tests/support/temp_dir.hpp"

namespace pk::test {
namespace {

namespace fs = std::filesystem;

constexpr uid_t kOtherUser = 65534;  // nobody
// The answers of one entry: 1/5 (day 5), miles 1, time 2, feel 3, weight 4.
const std::vector<std::string> kAnswers = {"1/5", "1", "2", "3", "4"};
const LogFields kEntry{1, 4, 2, 3};

// `log` with the record of kAnswers written into it.
std::string withEntry(std::string log = "") {
  return withDiaryEntry(std::move(log), 5, kEntry);
}

// A run-time error ends the program at once: its report on stderr, the terminal handed back.
void expectEndedWith(PtySession& s, const std::string& report) {
  EXPECT_EQ(s.waitExit(), exitedWith(1)) << s.dump();
  EXPECT_EQ(s.stderrText(), report + "\n");
  EXPECT_TRUE(handedBack(s));
}

// What runs the program as another user (throughShell's launcher).
const std::string kAsOtherUser = "setpriv --reuid=65534 --regid=65534 --clear-groups";

// ---------------------------------------------------------------------------------------------
// Links in a shared directory such as /tmp: followed only as the kernel's rule for them would,
// whatever the machine's own setting.

TEST(LogSafetyLinks, APlantedLinkIsRefusedBeforeTheFirstQuestionAndAnOwnLinkIsFollowed) {
  if (geteuid() != 0) GTEST_SKIP() << "a link of another user needs root to make";
  struct Case {
    const char* name;
    uid_t linkOwner;
    bool targetExists;
    bool followed;
  };
  const Case cases[] = {
      {"a link planted by another user", kOtherUser, true, false},
      {"a dangling link planted by another user", kOtherUser, false, false},
      {"the user's own link to a log elsewhere", 0, true, true},
  };
  const std::string owned(kRecordBytes * 2, 'R');  // a file of root's, kept elsewhere
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    if (c.targetExists) dir.writeFile("owned", owned);
    const fs::path shared = fs::path(dir.path()) / "shared";
    fs::create_directory(shared);
    ASSERT_EQ(::chmod(shared.c_str(), 01777), 0);
    const fs::path link = shared / "training.log";
    fs::create_symlink(dir.file("owned"), link);
    ASSERT_EQ(::lchown(link.c_str(), c.linkOwner, c.linkOwner), 0);

    PtySession s(inDirectory(shared.string()));
    ASSERT_TRUE(s.waitFor(menuPrompt(20), kDefaultTimeout, "menu"));
    if (c.followed) {
      ASSERT_TRUE(enterDay(s, kAnswers));
      quitCleanly(s);
      EXPECT_TRUE(logIs(dir.readFile("owned"), withEntry(owned)));
    } else {
      // "E" alone: the program ends before it asks anything.
      ASSERT_TRUE(answerDialogue(s, "E", {}));
      expectEndedWith(s, "Error 75  at pgm-ctr: 304 ");
      EXPECT_EQ(dir.readFile("owned"), c.targetExists ? std::optional(owned) : std::nullopt);
    }
  }
}

// ---------------------------------------------------------------------------------------------
// A log replaced while the dialogue waits for its last answer: the program is held at the prompt,
// the file replaced, then the answer typed.

TEST(LogSafetyReplaced, TheRecordGoesIntoTheFileTheNamePointsToWhenItIsWritten) {
  struct Case {
    const char* name;
    const char* replacement;  // a shell command run in the log's directory
    std::optional<std::string> logAfter;
    std::string report;  // empty: none, the menu comes back
  };
  const std::string before(kRecordBytes * 8, 'B');
  const std::string copied(kRecordBytes * 3, 'C');
  const Case cases[] = {
      {"a copy renamed over it", "printf '%0384d' 0 | tr 0 C >t && mv t training.log",
       withEntry(copied), ""},
      {"removed", "rm training.log", withEntry(), ""},
      {"a directory put in its place", "rm training.log && mkdir training.log", std::nullopt,
       "Error 75  at pgm-ctr: 315 "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    dir.writeFile("training.log", before);
    PtySession s(inDirectory(dir));
    ASSERT_TRUE(s.waitFor(menuPrompt(20), kDefaultTimeout, "menu"));
    ASSERT_TRUE(answerDialogue(s, "E", {kAnswers.begin(), kAnswers.end() - 1}));
    ASSERT_TRUE(s.waitFor(atQuestion(4), kDefaultTimeout, "the last question"));
    const std::string command = "cd '" + dir.path() + "' && " + c.replacement;
    ASSERT_EQ(std::system(command.c_str()), 0);
    s.typeLine(kAnswers.back());
    if (c.report.empty()) {
      ASSERT_TRUE(s.waitFor(menuPrompt(22), kDefaultTimeout, "function list below the answers"));
      quitCleanly(s);
      EXPECT_TRUE(logIs(dir.readFile("training.log"), *c.logAfter));
    } else {
      expectEndedWith(s, c.report);
      EXPECT_TRUE(fs::is_directory(dir.file("training.log")));
    }
  }
}

// ---------------------------------------------------------------------------------------------
// A missing log is created, and then the dialogue goes on, also where the new file's directory
// cannot be synced: a directory that may be written and searched but not read, or no descriptor
// left to open it with.

TEST(LogSafetyCreated, ALogCreatedWhereItsDirectoryCannotBeSyncedWorks) {
  if (geteuid() != 0) GTEST_SKIP() << "another user is needed, and only root can be one";
  if (std::system("command -v setpriv >/dev/null") != 0) GTEST_SKIP() << "no setpriv to be one";
  if (std::string why; !copyForOtherUsers(PACEKEEPER_BINARY, &why)) GTEST_SKIP() << why;
  struct Case {
    const char* name;
    mode_t mode;
    uid_t owner;
    std::string preparation;
    std::string launcher;
    std::uint64_t writer;
  };
  const Case cases[] = {
      {"mode 0300, the user's own", 0300, kOtherUser, "", kAsOtherUser, writerIdentity(kOtherUser)},
      {"mode 0733, another's", 0733, 0, "", kAsOtherUser, writerIdentity(kOtherUser)},
      // The standard streams alone open, as from a shell: the runner of the tests may pass more.
      // With no descriptor left for the machine's id either, the writer is not kept, rather than
      // taken from the host name as if another machine had written.
      {"ulimit -n 6", 0700, 0,
       "for fd in $(ls /proc/$$/fd); do [ $fd -gt 2 ] && eval \"exec $fd>&-\"; done; "
       "ulimit -n 6",
       "", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const fs::path where = fs::path(dir.path()) / "where";
    fs::create_directory(where);
    ASSERT_EQ(::chown(where.c_str(), c.owner, c.owner), 0);
    ASSERT_EQ(::chmod(where.c_str(), c.mode), 0);
    PtySession s(throughShell(where.string(), c.preparation, c.launcher));
    ASSERT_TRUE(s.waitFor(menuPrompt(20), kDefaultTimeout, "menu"));
    ASSERT_TRUE(enterDay(s, kAnswers));
    quitCleanly(s);
    std::ifstream in(where / "training.log", std::ios::binary);
    const std::optional<std::string> log =
        in ? std::optional(std::string(std::istreambuf_iterator<char>(in), {})) : std::nullopt;
    EXPECT_TRUE(logIs(log, withWriter(withEntry(), c.writer)));
  }
}

// ---------------------------------------------------------------------------------------------
// Files that are not a regular file.

TEST(LogSafetyOddFiles, ADeviceTakesTheRecordThoughItCannotSyncIt) {
  TempDir dir;
  fs::create_symlink("/dev/null", dir.file("training.log"));
  PtySession s(inDirectory(dir));
  ASSERT_TRUE(s.waitFor(menuPrompt(20), kDefaultTimeout, "menu"));
  ASSERT_TRUE(enterDay(s, kAnswers));
  quitCleanly(s);
}

TEST(LogSafetyOddFiles, APipeIsRefusedBeforeTheFirstQuestion) {
  for (const char* letter : {"E", "M"}) {
    SCOPED_TRACE(letter);
    TempDir dir;
    ASSERT_EQ(::mkfifo(dir.file("training.log").c_str(), 0666), 0);
    PtySession s(inDirectory(dir));
    ASSERT_TRUE(s.waitFor(menuPrompt(20), kDefaultTimeout, "menu"));
    s.typeLine(letter);
    expectEndedWith(s, "Error 75  at pgm-ctr: 306 ");
  }
}

// ---------------------------------------------------------------------------------------------
// Another program's lock on the day's record: the entry waits for it, and the break key or a
// terminating signal ends the wait as it ends the program anywhere else.

TEST(LogSafetyLocks, TheBreakKeyOrASignalEndsAWaitForAnotherProgramsLock) {
  struct Case {
    const char* name;
    int signal;  // 0: the break key, typed
    ExitStatus ends;
  };
  const Case cases[] = {
      {"the break key", 0, exitedWith(1)},
      {"SIGTERM", SIGTERM, killedBy(SIGTERM)},
      {"SIGHUP", SIGHUP, killedBy(SIGHUP)},
  };
  const std::string log(kRecordBytes * 8, '\0');
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    dir.writeFile(kLogName, log);
    RecordLock other(dir.file(kLogName), 5);
    ASSERT_TRUE(other.held());
    PtySession s(inDirectory(dir));
    ASSERT_TRUE(s.waitFor(fullMenu(), kDefaultTimeout, "menu"));
    ASSERT_TRUE(answerDialogue(s, "E", {"1/5", "7", "8", "9", "10"}));
    ASSERT_TRUE(s.waitFor([](const PtySession& p) { return waitsForALock(p.pid()); },
                          kDefaultTimeout, "the entry waiting for the record's lock"));
    if (c.signal == 0) {
      s.type(kCtrlC);
    } else {
      s.kill(c.signal);
    }
    EXPECT_EQ(s.waitExit(), c.ends);
    EXPECT_EQ(s.stderrText(), "Error 70  at pgm-ctr: 319 \n");
    EXPECT_TRUE(handedBack(s));
    EXPECT_EQ(dir.readFile(kLogName), log) << "the entry is not written";
  }
}

TEST(LogSafetyLocks, ALockLetGoWhileTheEntryWaitsIsTakenAndTheEntryWritten) {
  TempDir dir;
  dir.writeFile(kLogName, std::string(kRecordBytes * 8, '\0'));
  RecordLock other(dir.file(kLogName), 5);
  ASSERT_TRUE(other.held());
  PtySession s(inDirectory(dir));
  ASSERT_TRUE(s.waitFor(fullMenu(), kDefaultTimeout, "menu"));
  ASSERT_TRUE(answerDialogue(s, "E", kAnswers));
  ASSERT_TRUE(s.waitFor([](const PtySession& p) { return waitsForALock(p.pid()); }, kDefaultTimeout,
                        "the entry waiting for the record's lock"));
  EXPECT_TRUE(sleepsThroughASecond(s.pid())) << "asleep in the wait";
  other.release();
  ASSERT_TRUE(s.waitFor(menuPrompt(22), kDefaultTimeout, "the menu after the entry"));
  quitCleanly(s);
  EXPECT_TRUE(logIs(dir.readFile(kLogName), withEntry(std::string(kRecordBytes * 8, '\0'))));
}

}  // namespace
}  // namespace pk::test
