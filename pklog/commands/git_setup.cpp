// The drivers run this very pklog by its absolute path, so that a repository set up with one
// build does not reach another pklog on PATH. git is run as a program, never through a shell.
#include "pklog/commands/git_setup.hpp"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "log/archive_name.hpp"
#include "log/log_failure.hpp"
#include "log/new_file.hpp"
#include "log/system_calls.hpp"
#include "pklog/basics/log_failure_text.hpp"
#include "pklog/basics/pklog_error.hpp"
#include "pklog/formats/text_source.hpp"

extern char** environ;

namespace pk::pklog {

namespace {

constexpr std::size_t kMostAttributes = 1024 * 1024;

// The link's text comes back without a terminating zero, so its length is taken from n. When it
// cannot be read, the bare name is left for the shell to find on PATH.
std::string thisProgram() {
  std::array<char, 4096> path{};
  const ssize_t n =
      systemCalls().readlinkat(AT_FDCWD, "/proc/self/exe", path.data(), path.size() - 1);
  if (n <= 0) return "pklog";
  return std::string(path.data(), static_cast<std::size_t>(n));
}

// A word for the shell git runs a driver with.
std::string quoted(const std::string& word) {
  // Inside single quotes only the quote itself is special: it closes the string, adds an escaped
  // quote and opens the string again, so it's becomes 'it'\''s'.
  std::string text = "'";
  for (const char c : word)
    text += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return text + "'";
}

// git with `args` in `directory`, its output let go; its exit status, or a PklogError when it
// cannot be run.
int runGit(const std::string& directory, std::vector<std::string> args) {
  // Inserted before any pointer is taken, because argv points into these strings and an insertion
  // would move them.
  args.insert(args.begin(), {"git", "-C", directory});
  std::vector<char*> argv;
  for (std::string& arg : args)
    argv.push_back(arg.data());
  argv.push_back(nullptr);
  // Only standard output is discarded; git's own error messages still reach the user.
  posix_spawn_file_actions_t actions;
  ::posix_spawn_file_actions_init(&actions);
  ::posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  // A failed spawn returns its error number instead of setting errno, hence strerror(failed)
  // below.
  const int failed = ::posix_spawnp(&pid, "git", &actions, nullptr, argv.data(), environ);
  ::posix_spawn_file_actions_destroy(&actions);
  if (failed != 0) dataError(std::string("git could not be run: ") + std::strerror(failed));
  int status = 0;
  // A signal may interrupt the wait before git has ended; the wait is then taken up again.
  while (::waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) dataError(std::string("git: ") + std::strerror(errno));
  }
  // A git ended by a signal has no exit status; 128 makes it count as a failure for callers that
  // test for 0.
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128;
}

// A missing file reads as empty text, so the caller builds a new one in the same way as it extends
// an old one.
std::string readAttributes(const std::string& path) {
  if (!nameExists(path.c_str())) return "";
  InputFile file(path, path, kMostAttributes);
  std::string text;
  std::array<char, 4096> buffer{};
  for (std::size_t n; (n = file.read(buffer.data(), buffer.size())) > 0;)
    text.append(buffer.data(), n);
  return text;
}

// The log's name, and its archives' as a pattern: NAME-[0-9][0-9][0-9][0-9].EXT.
std::vector<std::string> patternsOf(const std::string& logPath) {
  const std::size_t slash = logPath.find_last_of('/');
  const std::string name = slash == std::string::npos ? logPath : logPath.substr(slash + 1);
  std::string archive = archivePath(name, 1000);
  archive.replace(archive.find("1000"), 4, "[0-9][0-9][0-9][0-9]");
  // The leading slash ties each pattern to the directory of .gitattributes, so a file of the same
  // name in a subdirectory is not matched.
  return {"/" + name, "/" + archive};
}

}  // namespace

// The attributes are written before the configuration. If a git config call fails, the lines stay
// in the file, and the next run finds them and goes on to the settings.
int runGitSetup(const CommandContext& context) {
  const std::string directory = directoryOf(context.logPath);
  if (runGit(directory, {"rev-parse", "--git-dir"}) != 0) {
    dataError(directory + " is not in a git repository (git init makes one)");
  }
  const std::string attributesPath = directory + "/.gitattributes";
  std::string attributes = readAttributes(attributesPath);
  bool added = false;
  for (const std::string& pattern : patternsOf(context.logPath)) {
    const std::string line = pattern + " merge=pklog diff=pklog";
    // The newlines around both texts let only a whole line match, the first one included; a longer
    // line that merely contains this one does not count.
    if (("\n" + attributes).find("\n" + line + "\n") != std::string::npos) continue;
    // Ends a last line that lacks its newline, which would otherwise run together with the new
    // pattern.
    if (!attributes.empty() && attributes.back() != '\n') attributes += '\n';
    attributes += line + "\n";
    added = true;
  }
  if (added) {
    try {
      writeOutputFile(attributesPath.c_str(), attributes, context.logPath.c_str());
    } catch (const LogFailure& failure) {
      dataError(logFailureText(attributesPath, failure));
    }
  }
  const std::string pklog = quoted(thisProgram());
  // git appends the name of the file to show to the textconv command, so -f has to come last
  // there. The merge driver gets its files through the placeholders instead.
  const std::vector<std::vector<std::string>> settings = {
      {"merge.pklog.name", "the training log, merged record by record by pklog"},
      {"merge.pklog.driver", pklog + " merge --git %O %A %B %P"},
      {"diff.pklog.textconv", pklog + " show --all -f"},
      {"diff.pklog.binary", "true"},
  };
  // Set on every run, even when the attributes were already there: a clone does not bring this
  // configuration along, and a pklog that has moved gets its new path recorded.
  for (const std::vector<std::string>& setting : settings) {
    if (runGit(directory, {"config", "--local", setting[0], setting[1]}) != 0) {
      dataError("git config " + setting[0] + " failed");
    }
  }
  context.out << attributesPath << (added ? ": merge and diff drivers named" : ": as it was")
              << "\n"
              << "git config: merge.pklog and diff.pklog set for this repository\n";
  return 0;
}

}  // namespace pk::pklog
