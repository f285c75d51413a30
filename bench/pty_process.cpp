// Pseudo-terminal runs: openpty with raw settings and an 80 x 25 size, fork, login_tty, exec.
#include "bench/pty_process.hpp"

#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>
#include <utmp.h>

#include <cerrno>
#include <chrono>

namespace pk {

namespace {

// Starts from a zeroed struct, so the control characters used must be set by hand after cfmakeraw,
// which also clears ISIG.
struct termios rawSettings() {
  struct termios settings {};
  cfmakeraw(&settings);
  // Ctrl-C stays a signal, as with every terminal the program meets.
  settings.c_lflag |= ISIG;
  settings.c_cc[VINTR] = 3;
  settings.c_cc[VQUIT] = 28;
  settings.c_cc[VSUSP] = 26;
  // A read blocks until at least one byte is there, with no timer.
  settings.c_cc[VMIN] = 1;
  settings.c_cc[VTIME] = 0;
  return settings;
}

}  // namespace

// A relative `path` is resolved from `directory`, because the child changes directory before
// execve. On success the caller owns the master descriptor and the process, and finishChild
// releases both.
PtyChild startInPty(const std::string& path, const std::vector<std::string>& arguments,
                    std::string_view typedAhead, const std::string& directory) {
  PtyChild child;
  int master = -1;
  int slave = -1;
  struct termios settings = rawSettings();
  struct winsize size {};
  size.ws_row = 25;
  size.ws_col = 80;
  if (openpty(&master, &slave, nullptr, &settings, &size) != 0) return child;
  // Written before the fork, so the keys are already waiting at the program's first read. A short
  // write counts as failure, since the script would be cut off.
  if (!typedAhead.empty() && write(master, typedAhead.data(), typedAhead.size()) !=
                                 static_cast<ssize_t>(typedAhead.size())) {
    close(master);
    close(slave);
    return child;
  }
  std::vector<std::string> words{path};
  words.insert(words.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  // The pointers refer into `words`, which must not change until execve has used them.
  for (std::string& word : words)
    argv.push_back(word.data());
  argv.push_back(nullptr);
  char term[] = "TERM=xterm-256color";
  char lang[] = "LANG=C.UTF-8";
  char pathVariable[] = "PATH=/usr/bin:/bin";
  char* environment[] = {term, lang, pathVariable, nullptr};

  child.started = std::chrono::steady_clock::now();
  const pid_t pid = fork();
  if (pid == 0) {
    close(master);
    // login_tty starts a new session, makes the slave its controlling terminal and puts it on
    // descriptors 0, 1 and 2.
    if (login_tty(slave) != 0 || chdir(directory.c_str()) != 0) _exit(126);
    execve(path.c_str(), argv.data(), environment);
    _exit(127);
  }
  // The parent must drop its own copy: while it stays open, the master never reports the child's
  // side as closed, and finishChild could not see the end.
  close(slave);
  if (pid < 0) {
    close(master);
    return child;
  }
  child.master = master;
  child.pid = pid;
  return child;
}

// An interrupted poll or read starts over with the full timeout, so signals can stretch the wait
// beyond `timeoutMs`.
int readOnce(PtyChild& child, std::string& output, int timeoutMs) {
  char buffer[8192];
  for (;;) {
    struct pollfd ready {
      child.master, POLLIN, 0
    };
    const int count = poll(&ready, 1, timeoutMs);
    if (count < 0 && errno == EINTR) continue;
    if (count == 0) return 0;
    if (count < 0) return -1;
    const ssize_t got = read(child.master, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    // EIO: every descriptor of the child's side is closed.
    if (got <= 0) return -1;
    output.append(buffer, static_cast<std::size_t>(got));
    return static_cast<int>(got);
  }
}

// The timeout restarts after each read, so it limits the silence between outputs and not the total
// time.
bool readOutput(PtyChild& child, std::string& output, int timeoutMs) {
  for (;;) {
    const int got = readOnce(child, output, timeoutMs);
    if (got <= 0) return got == 0;
  }
}

bool typeKeys(PtyChild& child, std::string_view keys) {
  return write(child.master, keys.data(), keys.size()) == static_cast<ssize_t>(keys.size());
}

// Drains the output before waiting, because a child blocked on a full terminal buffer would never
// exit. Sets pid to -1 once reaped, so a second call returns -1 at once.
int finishChild(PtyChild& child, std::string& output) {
  if (child.pid < 0) return -1;
  while (readOutput(child, output, 5000)) {
    // Quiet for five seconds with the side still open: the child hangs.
    int status = 0;
    // The child itself may have ended while another process still holds the terminal open; its
    // real status is then kept.
    if (waitpid(child.pid, &status, WNOHANG) == child.pid) {
      child.pid = -1;
      close(child.master);
      return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    // The loop goes on reading after the kill until the terminal closes; the wait below then finds
    // a signalled child and returns -1.
    kill(child.pid, SIGKILL);
  }
  int status = 0;
  while (waitpid(child.pid, &status, 0) < 0 && errno == EINTR) {
  }
  child.pid = -1;
  close(child.master);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The clock stops after the child is reaped, so the time covers fork, exec, all output and exit.
// `output` is appended to, so a caller that reuses a filled string defeats the check for a silent
// run.
double timedRun(const std::string& path, const std::vector<std::string>& arguments,
                std::string_view typedAhead, const std::string& directory, std::string& output) {
  PtyChild child = startInPty(path, arguments, typedAhead, directory);
  const auto started = child.started;
  const int status = finishChild(child, output);
  const auto ended = std::chrono::steady_clock::now();
  if (status != 0 || output.empty()) return -1;
  return std::chrono::duration<double>(ended - started).count();
}

}  // namespace pk
