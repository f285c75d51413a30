// Programs on pipes: forked, fed, read to the end of both outputs and reaped.
#include "tests/support/pipe_run.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdlib>
#include <sstream>
#include <string_view>

#include <gtest/gtest.h>

#include "tests/support/other_user.hpp"

namespace pk::test {

// A command name without a slash, looked up in PATH as a shell would; the name itself when no
// directory of PATH holds it.
std::string findInPath(const std::string& name) {
  if (name.find('/') != std::string::npos) return name;
  const char* path = ::getenv("PATH");
  std::istringstream dirs(path ? path : "/usr/bin:/bin");
  std::string dir;
  while (std::getline(dirs, dir, ':')) {
    // An empty entry in PATH means the current directory.
    std::string candidate = (dir.empty() ? "." : dir) + "/" + name;
    if (::access(candidate.c_str(), X_OK) == 0) return candidate;
  }
  return name;
}

Started startProgram(const std::string& program, const std::vector<std::string>& args,
                     const RunOptions& options) {
  int in[2], out[2], err[2];
  // Close-on-exec drops the child's copies of all six ends at execv; a write end of its own input
  // left open there would keep it from seeing that input end. The descriptors dup2 makes do not
  // carry the flag.
  if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0 || pipe2(err, O_CLOEXEC) != 0) {
    ADD_FAILURE() << "pipe failed";
    return {-1, -1, -1, -1};
  }
  // Another user may not reach the build tree (a clone in a 0700 directory): it runs a copy.
  const std::string path = options.user ? copyForOtherUsers(program).value_or(program) : program;
  const pid_t pid = fork();
  if (pid == 0) {
    // The child leaves through _exit, which skips the exit handlers and stdio buffers copied from
    // the test process. The status tells which step failed: 126 the directory, 125 the user, 127
    // the exec.
    if (!options.directory.empty() && chdir(options.directory.c_str()) != 0) _exit(126);
    dup2(in[0], STDIN_FILENO);
    dup2(out[1], STDOUT_FILENO);
    dup2(err[1], STDERR_FILENO);
    // The group goes first: once setuid has given up root, changing to another group is no longer
    // permitted.
    if (options.user && (setgid(*options.user) != 0 || setuid(*options.user) != 0)) _exit(125);
    // putenv keeps the pointer itself, so the strings must last until execv, as those in the
    // options do.
    for (const std::string& variable : options.environment)
      putenv(const_cast<char*>(variable.c_str()));
    std::vector<char*> argv{const_cast<char*>(path.c_str())};
    for (const std::string& arg : args)
      argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    execv(path.c_str(), argv.data());
    _exit(127);
  }
  // While the parent held the write ends of the outputs, its own reads would never reach their
  // end.
  close(in[0]);
  close(out[1]);
  close(err[1]);
  return {pid, in[1], out[0], err[0]};
}

RunResult finishProgram(const Started& started, const std::optional<std::string>& input) {
  RunResult result;
  // Stays ignored for the whole test process, so writing to a program that has already exited
  // fails and ends the loop instead of killing the tests.
  signal(SIGPIPE, SIG_IGN);
  if (input) {
    std::string_view left = *input;
    while (!left.empty()) {
      const ssize_t n = write(started.in, left.data(), left.size());
      if (n <= 0) break;
      left.remove_prefix(static_cast<std::size_t>(n));
    }
  }
  close(started.in);
  std::array<pollfd, 2> fds{pollfd{started.out, POLLIN, 0}, pollfd{started.err, POLLIN, 0}};
  std::array<std::string*, 2> sinks{&result.out, &result.err};
  int open = 2;
  while (open > 0) {
    // The 30 seconds start anew with each poll, so they limit silence on both pipes, not the whole
    // run.
    if (poll(fds.data(), fds.size(), 30000) <= 0) break;
    for (std::size_t i = 0; i < fds.size(); ++i) {
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      char buffer[4096];
      // A hang-up without data also sets revents; read then returns 0, and the fd of -1 makes poll
      // pass over that pipe.
      const ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
      if (n > 0) {
        sinks[i]->append(buffer, static_cast<std::size_t>(n));
      } else {
        close(fds[i].fd);
        fds[i].fd = -1;
        --open;
      }
    }
  }
  int status = 0;
  struct rusage usage {};
  // wait4 reports the memory use of this child alone; a wait cut short by a signal is tried again.
  while (wait4(started.pid, &status, 0, &usage) < 0 && errno == EINTR) {
  }
  result.peakKilobytes = usage.ru_maxrss;
  if (WIFEXITED(status)) result.status = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) result.signal = WTERMSIG(status);
  return result;
}

RunResult runProgram(const std::string& program, const std::vector<std::string>& args,
                     const RunOptions& options) {
  return finishProgram(startProgram(program, args, options), options.input);
}

}  // namespace pk::test
