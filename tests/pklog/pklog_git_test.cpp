// pklog's git drivers with Debian's real git in temporary repositories: two clones of one
// repository that each write days, pulled each way, merge with no conflict; a day both wrote
// keeps the later write; another year on one record is left as a conflict that pklog merge in
// the work tree settles, its archive included; an archive on one side arrives as a file; and
// git log -p shows days and numbers.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/pklog/pklog_run.hpp"
#include "tests/support/temp_dir.hpp"

namespace pk::test {
namespace {

class PklogGit : public ::testing::Test {
 protected:
  void SetUp() override {
    if (findInPath("git").find('/') == std::string::npos) {
      GTEST_SKIP() << "needs git (Debian's package git)";
    }
    // Each clone on its own: no user's or system's configuration reaches these repositories.
    environment_ = {"HOME=" + home_.path(), "GIT_CONFIG_NOSYSTEM=1",
                    "GIT_AUTHOR_NAME=t",    "GIT_AUTHOR_EMAIL=t@example.org",
                    "GIT_COMMITTER_NAME=t", "GIT_COMMITTER_EMAIL=t@example.org"};
    git(home_.path(), {"init", "-q", "--bare", "-b", "main", "origin.git"});
    git(home_.path(), {"clone", "-q", "origin.git", "laptop"});
    expectPklog(laptop(), {"add", "2026-03-01", "--miles", "3"});
    expectPklog(laptop(), {"git-setup"});
    git(laptop(), {"add", "training.log", ".gitattributes"});
    commit(laptop(), "first days");
    git(laptop(), {"push", "-q", "origin", "HEAD:main"});
    git(home_.path(), {"clone", "-q", "origin.git", "desktop"});
    // The drivers' configuration is each clone's own, so each sets it up.
    expectPklog(desktop(), {"git-setup"});
  }

  std::string laptop() const { return home_.path() + "/laptop"; }
  std::string desktop() const { return home_.path() + "/desktop"; }

  RunResult git(const std::string& where, std::vector<std::string> args) const {
    args.insert(args.begin(), "git");
    const RunResult run = runProgram(findInPath("git"), {args.begin() + 1, args.end()},
                                     RunOptions{where, std::nullopt, environment_, std::nullopt});
    return run;
  }
  void commit(const std::string& where, const std::string& message) const {
    const RunResult run = git(where, {"commit", "-q", "-am", message});
    EXPECT_EQ(run.status, 0) << run.err << run.out;
  }
  RunResult pull(const std::string& where) const {
    return git(where, {"pull", "-q", "--no-rebase", "--no-edit", "origin", "main"});
  }
  void push(const std::string& where) const {
    const RunResult run = git(where, {"push", "-q", "origin", "HEAD:main"});
    EXPECT_EQ(run.status, 0) << run.err;
  }
  void expectPklog(const std::string& where, const std::vector<std::string>& args) const {
    const RunResult run =
        runProgram(PKLOG_BINARY, args, RunOptions{where, std::nullopt, environment_, std::nullopt});
    EXPECT_EQ(run.status, 0) << run.err;
  }
  std::optional<std::string> fileIn(const std::string& where, const std::string& name) const {
    std::ifstream in(where + "/" + name, std::ios::binary);
    if (!in) return std::nullopt;
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  // The laptop's work, the desktop's, each committed; the desktop pushes first.
  void bothWrite(const std::vector<std::string>& laptopAdd,
                 const std::vector<std::string>& desktopAdd) {
    expectPklog(desktop(), desktopAdd);
    commit(desktop(), "desktop");
    push(desktop());
    expectPklog(laptop(), laptopAdd);
    commit(laptop(), "laptop");
  }
  void expectSameLogs() const {
    ASSERT_TRUE(fileIn(laptop(), "training.log"));
    EXPECT_EQ(fileIn(laptop(), "training.log"), fileIn(desktop(), "training.log"));
  }

  TempDir home_;
  std::vector<std::string> environment_;
};

TEST_F(PklogGit, DifferentDaysMergeWithoutAConflictPulledEachWay) {
  bothWrite({"add", "2026-03-03", "--miles", "5"}, {"add", "2026-03-02", "--miles", "4"});
  const RunResult merged = pull(laptop());
  ASSERT_EQ(merged.status, 0) << merged.err << merged.out;
  EXPECT_EQ(fileIn(laptop(), ".merge_file"), std::nullopt);
  push(laptop());
  ASSERT_EQ(pull(desktop()).status, 0);
  expectSameLogs();
  EXPECT_EQ(fieldsOf(*fileIn(laptop(), "training.log"), 61), (LogFields{4, 0, 0, 0}));
  EXPECT_EQ(fieldsOf(*fileIn(laptop(), "training.log"), 62), (LogFields{5, 0, 0, 0}));
  // Nothing left behind in the work tree: no backup, no temporary file.
  const RunResult status = git(laptop(), {"status", "--porcelain", "--ignored"});
  EXPECT_EQ(status.out, "");
  // The desktop's next day merges into the laptop the other way round too.
  expectPklog(laptop(), {"add", "2026-03-05", "--miles", "7"});
  commit(laptop(), "laptop again");
  expectPklog(desktop(), {"add", "2026-03-04", "--miles", "6"});
  commit(desktop(), "desktop again");
  push(laptop());
  ASSERT_EQ(pull(desktop()).status, 0);
  push(desktop());
  ASSERT_EQ(pull(laptop()).status, 0);
  expectSameLogs();
  EXPECT_EQ(fieldsOf(*fileIn(desktop(), "training.log"), 64), (LogFields{7, 0, 0, 0}));
}

TEST_F(PklogGit, TheSameDayMergesMeasureByMeasureFromTheBase) {
  // git gives the driver the common ancestor: a weight on one side, a time on the other, both
  // kept, nothing to report.
  bothWrite({"add", "2026-03-01", "--weight", "150"}, {"add", "2026-03-01", "--time", "40"});
  const RunResult merged = pull(laptop());
  ASSERT_EQ(merged.status, 0) << merged.err;
  EXPECT_EQ(merged.err.find("pklog:"), std::string::npos) << merged.err;
  EXPECT_EQ(fieldsOf(*fileIn(laptop(), "training.log"), 60), (LogFields{3, 150, 40, 0}));
  push(laptop());
  ASSERT_EQ(pull(desktop()).status, 0);
  expectSameLogs();
  // The same measure both ways: the later write's value, said on standard error.
  bothWrite({"add", "2026-03-01", "--feel", "7"}, {"add", "2026-03-01", "--feel", "6"});
  const RunResult chosen = pull(laptop());
  ASSERT_EQ(chosen.status, 0) << chosen.err;
  EXPECT_NE(chosen.err.find("pklog: merge: 2026-03-01 (day 60): changed on both sides; kept"),
            std::string::npos)
      << chosen.err;
  push(laptop());
  ASSERT_EQ(pull(desktop()).status, 0);
  expectSameLogs();
}

TEST_F(PklogGit, AnotherYearOnOneRecordIsLeftForPklogMergeWhichWritesItsArchive) {
  // The desktop's day 60 is 2025's, the laptop's 2026's: one of them must go to an archive.
  const std::string day60of2025 = stampedRecordBytes({9, 0, 0, 0}, 2025);
  std::string log = *fileIn(desktop(), "training.log");
  log.replace(59 * kRecordBytes, kRecordBytes, day60of2025);
  std::ofstream(desktop() + "/training.log", std::ios::binary | std::ios::trunc) << log;
  commit(desktop(), "desktop's 2025");
  push(desktop());
  expectPklog(laptop(), {"add", "2026-03-02", "--miles", "4"});
  commit(laptop(), "laptop");
  const RunResult conflicted = pull(laptop());
  EXPECT_NE(conflicted.status, 0);
  EXPECT_NE(conflicted.err.find("a record must move to training-2025.log"), std::string::npos)
      << conflicted.err;
  const RunResult theirs = git(laptop(), {"show", "MERGE_HEAD:training.log"});
  ASSERT_EQ(theirs.status, 0) << theirs.err;
  TempDir outside;
  outside.writeFile("theirs.log", theirs.out);
  expectPklog(laptop(), {"merge", outside.file("theirs.log")});
  EXPECT_EQ(fileIn(laptop(), "training-2025.log"), withStampedDays("", {{60, {9, 0, 0, 0}}}, 2025));
  EXPECT_EQ(fieldsOf(*fileIn(laptop(), "training.log"), 60), (LogFields{3, 0, 0, 0}));
  EXPECT_EQ(fieldsOf(*fileIn(laptop(), "training.log"), 61), (LogFields{4, 0, 0, 0}));
}

TEST_F(PklogGit, AnArchiveOnOneSideArrivesAndGitLogShowsDays) {
  expectPklog(desktop(), {"add", "1999-03-15", "--miles", "2"});
  git(desktop(), {"add", "training-1999.log"});
  commit(desktop(), "an old year");
  push(desktop());
  ASSERT_EQ(pull(laptop()).status, 0);
  EXPECT_EQ(fieldsOf(*fileIn(laptop(), "training-1999.log"), 74), (LogFields{2, 0, 0, 0}));
  expectPklog(laptop(), {"add", "2026-03-01", "--weight", "151"});
  commit(laptop(), "a weight");
  const RunResult shown = git(laptop(), {"log", "-p", "-2", "--format=%s"});
  ASSERT_EQ(shown.status, 0) << shown.err;
  EXPECT_NE(shown.out.find("-2026-03-01   60      3     0     0       0\n"
                           "+2026-03-01   60      3     0     0     151\n"),
            std::string::npos)
      << shown.out;
  EXPECT_NE(shown.out.find("+1999-03-15   74      2     0     0       0\n"), std::string::npos)
      << shown.out;
  EXPECT_EQ(shown.out.find("Binary files"), std::string::npos) << shown.out;
}

}  // namespace
}  // namespace pk::test
