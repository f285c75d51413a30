// The files pklog writes keep what the user set: an export that replaces a file keeps its mode
// (and owner), a new export or backup is as private as the log.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "tests/pklog/pklog_run.hpp"
#include "tests/support/temp_dir.hpp"

namespace pk::test {
namespace {

struct stat statusOf(const std::string& path) {
  struct stat status {};
  EXPECT_EQ(::stat(path.c_str(), &status), 0) << path;
  return status;
}

TEST(PklogOutputs, AnExportOverAFileKeepsItsModeAndOwner) {
  TempDir dir;
  dir.writeFile("training.log", logBytes(1, {{1, {5, 40, 7, 160}}}));
  dir.writeFile("days.csv", "old\n");
  ASSERT_EQ(chmod(dir.file("days.csv").c_str(), 0600), 0);
  const bool root = geteuid() == 0;
  if (root) {
    ASSERT_EQ(chown(dir.file("days.csv").c_str(), 65534, 65534), 0);
  }
  // A second name for the same file keeps the old content: the export is a new file.
  ASSERT_EQ(link(dir.file("days.csv").c_str(), dir.file("other-name").c_str()), 0);

  const RunResult result = runPklog(dir.path(), {"export", "-o", "days.csv"});
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(dir.readFile("days.csv"), runPklog(dir.path(), {"export"}).out);
  const struct stat status = statusOf(dir.file("days.csv"));
  EXPECT_EQ(status.st_mode & 07777, 0600u);
  if (root) {
    EXPECT_EQ(status.st_uid, 65534u);
    EXPECT_EQ(status.st_gid, 65534u);
  }
  EXPECT_EQ(dir.readFile("other-name"), "old\n");
}

// A new export or backup is as private as the log, and no more open than the umask allows.
TEST(PklogOutputs, NewFilesGetTheLogsMode) {
  TempDir dir;
  dir.writeFile("training.log", logBytes(1, {{1, {5, 40, 7, 160}}}));
  const mode_t previousMask = umask(027);
  const std::pair<mode_t, mode_t> cases[] = {{0600, 0600}, {0640, 0640}, {0666, 0640}};
  for (const auto& [logMode, mode] : cases) {
    SCOPED_TRACE(logMode);
    ASSERT_EQ(chmod(dir.file("training.log").c_str(), logMode), 0);
    const std::string name = "days-" + std::to_string(logMode) + ".csv";
    ASSERT_EQ(runPklog(dir.path(), {"export", "-o", name}).status, 0);
    EXPECT_EQ(statusOf(dir.file(name)).st_mode & 07777, mode);
    TempDir backups;
    const RunResult backup = runPklog(dir.path(), {"backup", "-d", backups.path()});
    ASSERT_EQ(backup.status, 0) << backup.err;
    EXPECT_EQ(statusOf(backup.out.substr(0, backup.out.size() - 1)).st_mode & 07777, mode);
  }
  umask(previousMask);
}

}  // namespace
}  // namespace pk::test
