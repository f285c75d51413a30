// The files pklog writes keep what the user set: an export that replaces a file keeps its mode
// (and owner), a new export or backup is as private as the log.
#include <fcntl.h>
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

// `shared` made a sticky directory anyone may write, and in it a link `name` to `target` that
// another user owns.
void plantLink(const TempDir& shared, const std::string& target, const std::string& name) {
  ASSERT_EQ(chmod(shared.path().c_str(), 01777), 0);
  ASSERT_EQ(symlink(target.c_str(), shared.file(name).c_str()), 0);
  ASSERT_EQ(lchown(shared.file(name).c_str(), 65534, 65534), 0);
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

// Standard output and a named pipe are written to as they are, not replaced by a file of the
// name.
TEST(PklogOutputs, APipeOrTerminalTakesTheExportAsItIs) {
  TempDir dir;
  dir.writeFile("training.log", logBytes(1, {{1, {5, 40, 7, 160}}}));
  const std::string expected = runPklog(dir.path(), {"export"}).out;
  ASSERT_NE(expected, "");

  const RunResult toStdout = runPklog(dir.path(), {"export", "-o", "/dev/stdout"});
  EXPECT_EQ(toStdout.status, 0) << toStdout.err;
  EXPECT_EQ(toStdout.out, expected);
  EXPECT_TRUE(std::filesystem::is_symlink("/dev/stdout"));

  ASSERT_EQ(mkfifo(dir.file("pipe").c_str(), 0600), 0);
  // Its reader is there before pklog comes, and the export is smaller than the pipe holds.
  const int reader = ::open(dir.file("pipe").c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(reader, 0);
  const RunResult toFifo = runPklog(dir.path(), {"export", "-o", "pipe"});
  EXPECT_EQ(toFifo.status, 0) << toFifo.err;
  std::string piped(4096, '\0');
  const ssize_t n = ::read(reader, piped.data(), piped.size());
  piped.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
  ::close(reader);
  EXPECT_EQ(piped, expected);
  struct stat status {};
  ASSERT_EQ(lstat(dir.file("pipe").c_str(), &status), 0);
  EXPECT_TRUE(S_ISFIFO(status.st_mode));

  const RunResult toNull = runPklog(dir.path(), {"export", "-o", "/dev/null"});
  EXPECT_EQ(toNull.status, 0) << toNull.err;
  ASSERT_EQ(stat("/dev/null", &status), 0);
  EXPECT_TRUE(S_ISCHR(status.st_mode));
}

// As root, an output name that another user linked, in a sticky directory anyone may write, to
// root's file: not followed, and root's file keeps what it held.
TEST(PklogOutputs, APlantedLinkAsTheOutputIsNotFollowed) {
  if (geteuid() != 0) GTEST_SKIP() << "a link of another user needs root to make";
  TempDir dir;
  dir.writeFile("training.log", logBytes(1, {{1, {5, 40, 7, 160}}}));
  TempDir shared;
  dir.writeFile("root-file", "root's own\n");
  ASSERT_NO_FATAL_FAILURE(plantLink(shared, dir.file("root-file"), "days.csv"));
  const RunResult result = runPklog(dir.path(), {"export", "-o", shared.file("days.csv")});
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.err, "pklog: " + shared.file("days.csv") +
                            ": a link another user made in a shared directory; not followed\n");
  EXPECT_EQ(dir.readFile("root-file"), "root's own\n");
  EXPECT_TRUE(std::filesystem::is_symlink(shared.file("days.csv")));
}

// A report that standard output does not take fails the command with one line that says what
// was lost: a full device, or a standard output closed when pklog started (which then holds
// /dev/null, and would take anything). A command that writes nothing there is not hurt by it.
TEST(PklogOutputs, AStandardOutputThatTakesNothingIsAFailure) {
  TempDir dir;
  dir.writeFile("training.log", logBytes(1, {{1, {5, 40, 7, 160}}}));
  const std::pair<const char*, const char*> cases[] = {
      {"export >/dev/full", "the export could not be written: No space left on device"},
      {"export >&-", "the export could not be written: Bad file descriptor"},
      {"summary >&-", "the totals could not be written: Bad file descriptor"},
      {"--help >&-", "the help could not be written: Bad file descriptor"},
  };
  for (const auto& [command, message] : cases) {
    SCOPED_TRACE(command);
    const RunResult result = runPklogRedirected(dir.path(), command);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, std::string("pklog: standard output: ") + message + "\n");
  }
  const RunResult toFile = runPklogRedirected(dir.path(), "export -o days.csv >&-");
  EXPECT_EQ(toFile.status, 0) << toFile.err;
  EXPECT_EQ(dir.readFile("days.csv"), runPklog(dir.path(), {"export"}).out);
}

// As root, a link another user planted in a shared directory as a directory of the output's path,
// or as the backup's directory: not followed either, and nothing is made where it points.
TEST(PklogOutputs, APlantedLinkToADirectoryIsNotFollowed) {
  if (geteuid() != 0) GTEST_SKIP() << "a link of another user needs root to make";
  TempDir dir;
  dir.writeFile("training.log", logBytes(1, {{1, {5, 40, 7, 160}}}));
  TempDir shared;
  TempDir target;
  ASSERT_NO_FATAL_FAILURE(plantLink(shared, target.path(), "dlink"));
  const std::pair<std::vector<std::string>, std::string> cases[] = {
      {{"export", "-o", shared.file("dlink") + "/out.csv"}, shared.file("dlink") + "/out.csv"},
      {{"plot", "miles", "-o", shared.file("dlink") + "/m.svg"}, shared.file("dlink") + "/m.svg"},
      {{"backup", "-d", shared.file("dlink")}, shared.file("dlink")},
  };
  for (const auto& [args, shown] : cases) {
    SCOPED_TRACE(args[0]);
    const RunResult result = runPklog(dir.path(), args);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, "pklog: " + shown +
                              ": a link another user made in a shared directory; not followed\n");
  }
  EXPECT_TRUE(std::filesystem::is_empty(target.path()));
}

// Standard output by any of its names, while it is a file opened for appending: the export is
// appended through the descriptor, and the file is not replaced.
TEST(PklogOutputs, AnyNameOfStandardOutputIsWrittenAsAStream) {
  TempDir dir;
  dir.writeFile("training.log", logBytes(1, {{1, {5, 40, 7, 160}}}));
  const std::string expected = runPklog(dir.path(), {"export"}).out;
  for (const char* name : {"/dev/stdout", "/proc/self/fd/1", "out.txt"}) {
    SCOPED_TRACE(name);
    dir.writeFile("out.txt", "before\n");
    const ino_t before = statusOf(dir.file("out.txt")).st_ino;
    const RunResult result = runPklogRedirected(dir.path(), "export -o \"$1\" >>out.txt", {name});
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(dir.readFile("out.txt"), "before\n" + expected);
    EXPECT_EQ(statusOf(dir.file("out.txt")).st_ino, before);
  }
}

// The log, its archives and its backups are never an output: by their names (also a new file of
// such a name, which the diary and pklog would take for one), and by what they are, whatever
// name leads to them (a link, a hard link, a copy).
TEST(PklogOutputs, ALogAnArchiveOrABackupIsNeverReplaced) {
  TempDir dir;
  const std::string log = withStampedDays("", {{1, {5, 40, 7, 160}}});
  const std::string archive = withStampedDays("", {{3, {6, 41, 8, 161}}}, 2025);
  dir.writeFile("training.log", log);
  dir.writeFile("training-2025.log", archive);
  dir.writeFile("training-20260101-120000.log", log);
  dir.writeFile("training-2025-20260101-120000-2.log", archive);
  dir.writeFile("copy-of-2025.dat", archive);
  ASSERT_EQ(link(dir.file("training-2025.log").c_str(), dir.file("hard.csv").c_str()), 0);
  ASSERT_EQ(symlink("training-2025.log", dir.file("soft.csv").c_str()), 0);
  for (const std::string name :
       {"training.log", "training-2025.log", "training-20260101-120000.log",
        "training-2025-20260101-120000-2.log", "training-2024.log", "hard.csv", "soft.csv",
        "copy-of-2025.dat", "./sub/../training-2025.log"}) {
    SCOPED_TRACE(name);
    const RunResult result = runPklog(dir.path(), {"export", "-o", name});
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(result.err, "pklog: " + name +
                              ": is a training log, an archive or a backup of one; write to "
                              "another file\n");
  }
  EXPECT_EQ(dir.readFile("training.log"), log);
  EXPECT_EQ(dir.readFile("training-2025.log"), archive);
  EXPECT_EQ(dir.readFile("training-20260101-120000.log"), log);
  EXPECT_EQ(dir.readFile("training-2025-20260101-120000-2.log"), archive);
  EXPECT_EQ(dir.readFile("copy-of-2025.dat"), archive);
  EXPECT_FALSE(std::filesystem::exists(dir.file("training-2024.log")));
  // A name that only looks like one is an ordinary output.
  const RunResult other = runPklog(dir.path(), {"export", "-o", "training-2025-notes.log"});
  EXPECT_EQ(other.status, 0) << other.err;
}

// A pipe has no path: /dev/stdin, /dev/fd/N and bash's <(...) name it through the kernel's own
// link, which reads "pipe:[N]". Read from and written to through that link.
TEST(PklogOutputs, APipeNamedByTheKernelsLinkIsReadAndWritten) {
  TempDir dir;
  dir.writeFile("training.log", logBytes(1, {{1, {5, 40, 7, 160}}}));
  dir.writeFile("in.csv", "date,miles\n1/2,3\n");
  const RunResult fromPipe =
      runProgram("/bin/sh", {"-c", "cat in.csv | \"$0\" import --dry-run /dev/stdin", PKLOG_BINARY},
                 RunOptions{dir.path(), std::nullopt, {}, std::nullopt});
  EXPECT_EQ(fromPipe.status, 0) << fromPipe.err;
  EXPECT_EQ(fromPipe.out, "1 to write, 0 unchanged, 0 conflicts (dry run: nothing written)\n");
  // Descriptor 3 a pipe of its own, standard output elsewhere.
  const RunResult toPipe = runPklogRedirected(dir.path(), "export -o /dev/fd/3 3>&1 >/dev/null");
  EXPECT_EQ(toPipe.status, 0) << toPipe.err;
  EXPECT_EQ(toPipe.out, runPklog(dir.path(), {"export"}).out);
}

}  // namespace
}  // namespace pk::test
