// posix_spawn into a pseudo-terminal: a new session whose first open of the terminal makes it the
// controlling one, the terminal as the three standard streams, the run's directory.
#include "bench/spawned_run.hpp"

#include <fcntl.h>
#include <pty.h>
#include <spawn.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>

#include "bench/pty_process.hpp"

namespace pk {

// Does the work of timedRun with posix_spawn in place of fork, so the child's set-up is described
// in advance as attributes and file actions. Reading the output and reaping are left to
// finishChild. Gives seconds, or -1 when the terminal, the typed keys, the spawn or the run fails,
// or when nothing was sent.
double spawnedRun(const std::string& path, const std::vector<std::string>& arguments,
                  std::string_view typedAhead, const std::string& directory, std::string& output) {
  // As every other run's terminal: raw, with Ctrl-C, Ctrl-\ and Ctrl-Z kept as signals.
  struct termios settings {};
  cfmakeraw(&settings);
  settings.c_lflag |= ISIG;
  settings.c_cc[VINTR] = 3;
  settings.c_cc[VQUIT] = 28;
  settings.c_cc[VSUSP] = 26;
  settings.c_cc[VMIN] = 1;
  settings.c_cc[VTIME] = 0;
  struct winsize size {};
  size.ws_row = 25;
  size.ws_col = 80;
  int master = -1;
  int slave = -1;
  char slaveName[64];
  if (openpty(&master, &slave, slaveName, &settings, &size) != 0) return -1;
  // Neither original descriptor survives the exec, so the program holds the terminal only through
  // its three standard streams.
  fcntl(master, F_SETFD, FD_CLOEXEC);
  fcntl(slave, F_SETFD, FD_CLOEXEC);
  PtyChild child;
  child.master = master;
  // A failed write is only noted here; the spawn is then skipped and the shared clean-up below
  // still runs.
  const bool typed = typedAhead.empty() || write(master, typedAhead.data(), typedAhead.size()) ==
                                               static_cast<ssize_t>(typedAhead.size());

  std::vector<std::string> words{path};
  words.insert(words.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (std::string& word : words)
    argv.push_back(word.data());
  argv.push_back(nullptr);
  char term[] = "TERM=xterm-256color";
  char lang[] = "LANG=C.UTF-8";
  char pathVariable[] = "PATH=/usr/bin:/bin";
  char* environment[] = {term, lang, pathVariable, nullptr};

  posix_spawnattr_t attributes;
  posix_spawn_file_actions_t actions;
  posix_spawnattr_init(&attributes);
  // The new session is made before the file actions run. That order lets the open of the slave
  // below, done without O_NOCTTY, give the session its controlling terminal.
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID);
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, slaveName, O_RDWR, 0);
  // Output and errors are copies of descriptor 0, so the open must come first.
  posix_spawn_file_actions_adddup2(&actions, STDIN_FILENO, STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&actions, STDIN_FILENO, STDERR_FILENO);
  // Runs before the exec, so a relative `path` is looked up from `directory`.
  posix_spawn_file_actions_addchdir_np(&actions, directory.c_str());
  pid_t pid = -1;
  const auto started = std::chrono::steady_clock::now();
  const bool spawned = typed && posix_spawn(&pid, path.c_str(), &actions, &attributes, argv.data(),
                                            environment) == 0;
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  // Must precede finishChild: an open slave in this process would hide the end of the child's
  // output.
  close(slave);
  if (!spawned) {
    close(master);
    return -1;
  }
  child.pid = pid;
  const int status = finishChild(child, output);
  const auto ended = std::chrono::steady_clock::now();
  // A set-up step that fails only inside the child shows up as exit status 127 and is rejected
  // here.
  if (status != 0 || output.empty()) return -1;
  return std::chrono::duration<double>(ended - started).count();
}

}  // namespace pk
