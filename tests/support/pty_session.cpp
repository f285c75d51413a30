// The harness behind PtySession: the pty, the child process and the pump that feeds the screen.
#include "tests/support/pty_session.hpp"
#include "tests/support/pipe_run.hpp"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <spawn.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <vector>

extern char** environ;

namespace pk::test {

namespace {

using Clock = std::chrono::steady_clock;

// Without a pidfd the exit is noticed by polling in ticks of this length.
constexpr Millis kExitTick{20};

[[noreturn]] void fail(const std::string& what) {
  throw std::runtime_error(what + ": " + std::strerror(errno));
}

void closeFd(int& fd) {
  if (fd >= 0) ::close(fd);
  fd = -1;
}

int pollTimeout(Clock::time_point deadline) {
  auto left = std::chrono::duration_cast<Millis>(deadline - Clock::now()).count();
  return left <= 0 ? 0 : static_cast<int>(std::min<long long>(left, 60000));
}

std::string describeSignal(int signal) {
  const char* name = ::strsignal(signal);
  return std::to_string(signal) + " (" + (name ? name : "?") + ")";
}

// Everything the child needs, built before fork: after it only async-signal-safe calls run.
struct ChildPlan {
  std::vector<std::string> argStore;
  std::vector<std::string> envStore;
  std::vector<char*> argv;
  std::vector<char*> envp;
};

// The words of the wrapper command, when the program under test is to run under one.
std::vector<std::string> wrapperFor(const std::string& program) {
  std::vector<std::string> words;
#ifdef PACEKEEPER_BINARY
  const char* wrapper = ::getenv(kWrapperVariable);
  if (wrapper == nullptr || program != PACEKEEPER_BINARY) return words;
  std::istringstream in(wrapper);
  std::string word;
  while (in >> word)
    words.push_back(word);
  if (!words.empty()) words.front() = findInPath(words.front());
#else
  (void)program;
#endif
  return words;
}

ChildPlan planChild(const StartOptions& options) {
  ChildPlan plan;
  plan.argStore = wrapperFor(options.program);
  plan.argStore.push_back(options.program);
  plan.argStore.insert(plan.argStore.end(), options.args.begin(), options.args.end());
  for (char** e = environ; options.inheritEnvironment && *e; ++e)
    plan.envStore.emplace_back(*e);
  for (const std::string& add : options.env) {
    std::string name = add.substr(0, add.find('='));
    name += '=';
    std::erase_if(plan.envStore, [&](const std::string& e) { return e.starts_with(name); });
    plan.envStore.push_back(add);
  }
  for (std::string& a : plan.argStore)
    plan.argv.push_back(a.data());
  plan.argv.push_back(nullptr);
  for (std::string& e : plan.envStore)
    plan.envp.push_back(e.data());
  plan.envp.push_back(nullptr);
  return plan;
}

// What the child reports through its close-on-exec pipe when it cannot get to the program; the
// shell of a job first reports the job's process id the same way.
struct ChildFailure {
  int stage;  // 1 chdir, 2 exec, 3 fork of the job; kJobStarted: `error` is the job's pid
  int error;
};
constexpr int kJobStarted = 0;

// The shell of a job: waits for it, then ends as it ended. It never touches the terminal.
[[noreturn]] void runJobShell(pid_t job) {
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  ::sigaction(SIGHUP, &ignore, nullptr);
  int raw = 0;
  while (::waitpid(job, &raw, 0) < 0 && errno == EINTR) {
  }
  if (WIFEXITED(raw)) ::_exit(WEXITSTATUS(raw));
  const int signal = WTERMSIG(raw);
  struct sigaction dflt {};
  dflt.sa_handler = SIG_DFL;
  ::sigaction(signal, &dflt, nullptr);
  ::raise(signal);
  ::_exit(128 + signal);
}

[[noreturn]] void childFails(int reportFd, int stage) {
  ChildFailure failure{stage, errno};
  ssize_t ignored = ::write(reportFd, &failure, sizeof failure);
  (void)ignored;
  ::_exit(127);
}

}  // namespace

ExitStatus exitedWith(int code) {
  return ExitStatus{true, code, 0};
}
ExitStatus killedBy(int signal) {
  return ExitStatus{true, -1, signal};
}

std::ostream& operator<<(std::ostream& out, const ExitStatus& status) {
  if (!status.ended) return out << "still running";
  if (status.signal != 0) return out << "killed by signal " << describeSignal(status.signal);
  return out << "exit status " << status.code;
}

struct termios rawTermios() {
  struct termios t {};
  int master = -1;
  int slave = -1;
  if (::openpty(&master, &slave, nullptr, nullptr, nullptr) != 0) fail("openpty");
  ::tcgetattr(slave, &t);
  ::close(master);
  ::close(slave);
  ::cfmakeraw(&t);
  return t;
}

bool isRaw(const struct termios& settings) {
  return (settings.c_lflag & (ICANON | ECHO)) == 0 && (settings.c_lflag & ISIG) != 0;
}

::testing::AssertionResult sameTermios(const struct termios& before, const struct termios& after) {
  std::ostringstream diff;
  auto flags = [&](const char* name, tcflag_t a, tcflag_t b) {
    if (a != b) diff << ' ' << name << " 0x" << std::hex << a << " -> 0x" << b << std::dec << ';';
  };
  flags("c_iflag", before.c_iflag, after.c_iflag);
  flags("c_oflag", before.c_oflag, after.c_oflag);
  flags("c_cflag", before.c_cflag, after.c_cflag);
  flags("c_lflag", before.c_lflag, after.c_lflag);
  static const std::pair<int, const char*> kNames[] = {
      {VINTR, "VINTR"},       {VQUIT, "VQUIT"},     {VERASE, "VERASE"}, {VKILL, "VKILL"},
      {VEOF, "VEOF"},         {VTIME, "VTIME"},     {VMIN, "VMIN"},     {VSTART, "VSTART"},
      {VSTOP, "VSTOP"},       {VSUSP, "VSUSP"},     {VEOL, "VEOL"},     {VREPRINT, "VREPRINT"},
      {VDISCARD, "VDISCARD"}, {VWERASE, "VWERASE"}, {VLNEXT, "VLNEXT"}, {VEOL2, "VEOL2"}};
  for (int i = 0; i < NCCS; ++i) {
    if (before.c_cc[i] == after.c_cc[i]) continue;
    std::string name = "c_cc[" + std::to_string(i) + "]";
    for (const auto& [index, text] : kNames) {
      if (index == i) name = text;
    }
    diff << ' ' << name << ' ' << int{before.c_cc[i]} << " -> " << int{after.c_cc[i]} << ';';
  }
  if (diff.str().empty()) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "terminal settings differ:" << diff.str();
}

PtySession::PtySession(StartOptions options)
    : screen_(options.rows, options.cols, options.terminal) {
  try {
    start(options);
  } catch (...) {
    release();
    throw;
  }
}

PtySession::PtySession(std::string program, std::vector<std::string> args)
    : PtySession(StartOptions{.program = std::move(program), .args = std::move(args)}) {}

PtySession::~PtySession() {
  release();
}

void PtySession::release() {
  if (pid_ > 0 && running()) {
    if (programPid_ != pid_) ::kill(programPid_, SIGKILL);
    ::kill(pid_, SIGKILL);
    reap(true);
  }
  if (wrapped_) {
    drainStderr();
    if (stderr_.find("==" + std::to_string(programPid_) + "==") != std::string::npos) {
      ADD_FAILURE() << "the wrapper reported on the program:\n" << stderr_;
    }
  }
  closeFd(masterFd_);
  closeFd(slaveFd_);
  closeFd(stderrFd_);
  closeFd(stdinFd_);
  closeFd(pidFd_);
}

void PtySession::start(const StartOptions& options) {
  // A write to the stdin pipe of a program that has gone must fail, not kill the tests.
  ::signal(SIGPIPE, SIG_IGN);

  // The terminal's answers to queries go back to the program, as from a real terminal.
  screen_.setAnswerSink([this](std::string_view bytes) {
    if (masterFd_ < 0) return;
    ssize_t ignored = ::write(masterFd_, bytes.data(), bytes.size());
    (void)ignored;
  });

  struct winsize size {};
  size.ws_row = static_cast<unsigned short>(options.rows);
  size.ws_col = static_cast<unsigned short>(options.cols);
  struct termios initial = options.initialTermios.value_or(termios{});
  if (::openpty(&masterFd_, &slaveFd_, nullptr, options.initialTermios ? &initial : nullptr,
                &size) != 0) {
    fail("openpty");
  }
  ::fcntl(masterFd_, F_SETFD, FD_CLOEXEC);
  ::fcntl(slaveFd_, F_SETFD, FD_CLOEXEC);
  ::fcntl(masterFd_, F_SETFL, ::fcntl(masterFd_, F_GETFL) | O_NONBLOCK);

  int errPipe[2];
  int gate[2];    // the child waits for its end of file before it executes the program
  int report[2];  // the child's ChildFailure, or end of file once exec succeeded
  int inPipe[2] = {-1, -1};
  if (::pipe2(errPipe, O_CLOEXEC) != 0 || ::pipe2(gate, O_CLOEXEC) != 0 ||
      ::pipe2(report, O_CLOEXEC) != 0) {
    fail("pipe");
  }
  if (options.stdinText && ::pipe2(inPipe, O_CLOEXEC) != 0) fail("pipe");

  ChildPlan plan = planChild(options);
  wrapped_ = !wrapperFor(options.program).empty();
  const char* workDir = options.workDir.empty() ? nullptr : options.workDir.c_str();
  const bool asJob = options.asJob;

  screenFed_ = options.screen;
  if (options.spawn) {
    ::close(gate[0]);
    ::close(gate[1]);
    ::close(report[0]);
    ::close(report[1]);
    spawn(options, plan.argv, plan.envp, errPipe, inPipe);
    return;
  }
  startTime_ = Clock::now();
  exitTime_ = startTime_;
  pid_ = ::fork();
  if (pid_ < 0) fail("fork");
  programPid_ = pid_;
  if (pid_ == 0) {
    // The harness's ends, closed now rather than at exec: the shell of a job never executes,
    // and a master it kept open would keep the terminal from ever hanging up.
    ::close(masterFd_);
    ::close(errPipe[0]);
    if (inPipe[1] >= 0) ::close(inPipe[1]);
    ::setsid();
    ::ioctl(slaveFd_, TIOCSCTTY, 0);
    ::dup2(inPipe[0] >= 0 ? inPipe[0] : slaveFd_, STDIN_FILENO);
    ::dup2(slaveFd_, STDOUT_FILENO);
    ::dup2(errPipe[1], STDERR_FILENO);
    struct sigaction dflt {};
    dflt.sa_handler = SIG_DFL;
    for (int sig :
         {SIGINT, SIGQUIT, SIGTERM, SIGHUP, SIGPIPE, SIGCHLD, SIGTSTP, SIGTTIN, SIGTTOU}) {
      ::sigaction(sig, &dflt, nullptr);
    }
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    struct rlimit noCore {};
    ::setrlimit(RLIMIT_CORE, &noCore);
    if (workDir && ::chdir(workDir) != 0) childFails(report[1], 1);
    ::close(gate[1]);  // else the wait below would never see its end of file
    ::close(report[0]);
    if (asJob) {
      const pid_t job = ::fork();
      if (job < 0) childFails(report[1], 3);
      if (job > 0) {
        ::setpgid(job, job);
        ChildFailure started{kJobStarted, job};
        ssize_t ignored = ::write(report[1], &started, sizeof started);
        (void)ignored;
        ::close(report[1]);
        ::close(gate[0]);
        runJobShell(job);
      }
      // The job: its own process group, made the terminal's foreground group as a shell does.
      // Until then it is a background group, for which tcsetpgrp would raise SIGTTOU.
      ::setpgid(0, 0);
      sigset_t ttou;
      sigemptyset(&ttou);
      sigaddset(&ttou, SIGTTOU);
      ::sigprocmask(SIG_BLOCK, &ttou, nullptr);
      ::tcsetpgrp(slaveFd_, ::getpid());
      ::sigprocmask(SIG_SETMASK, &none, nullptr);
    }
    char ignored;
    while (::read(gate[0], &ignored, 1) < 0 && errno == EINTR) {
    }
    ::execve(plan.argv[0], plan.argv.data(), plan.envp.data());
    childFails(report[1], 2);
  }

  ::close(gate[0]);
  ::close(report[1]);
  keepPipes(options, errPipe, inPipe);
  // -1 on an old kernel: the exit is then polled in ticks.
  pidFd_ = static_cast<int>(::syscall(SYS_pidfd_open, pid_, 0));

  if (!options.typedAhead.empty()) {
    type(options.typedAhead);
    // A poll of the slave finishes the line discipline's pending work, so the keys are in its
    // queue (and any echo on its way) before the program starts.
    struct pollfd barrier = {slaveFd_, POLLIN, 0};
    ::poll(&barrier, 1, 0);
  }
  ::tcgetattr(slaveFd_, &termiosAtStart_);
  ::close(gate[1]);

  ChildFailure failure{};
  ssize_t got;
  for (;;) {
    got = ::read(report[0], &failure, sizeof failure);
    if (got < 0 && errno == EINTR) continue;
    if (got != static_cast<ssize_t>(sizeof failure) || failure.stage != kJobStarted) break;
    programPid_ = failure.error;
  }
  ::close(report[0]);
  if (got == static_cast<ssize_t>(sizeof failure)) {
    reap(true);
    errno = failure.error;
    fail(std::string(failure.stage == 1   ? "chdir " + options.workDir
                     : failure.stage == 3 ? std::string("fork")
                                          : "exec " + options.program));
  }
}

// The program started: the harness keeps its ends of the stderr pipe and of the stdin pipe.
void PtySession::keepPipes(const StartOptions& options, const int (&errPipe)[2],
                           const int (&inPipe)[2]) {
  ::close(errPipe[1]);
  stderrFd_ = errPipe[0];
  ::fcntl(stderrFd_, F_SETFL, ::fcntl(stderrFd_, F_GETFL) | O_NONBLOCK);
  if (inPipe[0] >= 0) {
    ::close(inPipe[0]);
    stdinFd_ = inPipe[1];
    ::fcntl(stdinFd_, F_SETFL, ::fcntl(stdinFd_, F_GETFL) | O_NONBLOCK);
    stdinPending_ = *options.stdinText;
  }
}

// The typed-ahead keys and the settings at the start come before the program is started, as
// with a fork; the program's session and controlling terminal come from opening the terminal by
// name in a new session.
void PtySession::spawn(const StartOptions& options, std::vector<char*>& argv,
                       std::vector<char*>& envp, const int (&errPipe)[2], const int (&inPipe)[2]) {
  if (options.asJob) throw std::invalid_argument("a job cannot be spawned");
  const char* slaveName = ::ptsname(masterFd_);
  if (slaveName == nullptr) fail("ptsname");
  const std::string slavePath = slaveName;
  if (!options.typedAhead.empty()) {
    // In one write: with no program yet, nothing would empty a full input queue.
    const std::string& keys = options.typedAhead;
    if (::write(masterFd_, keys.data(), keys.size()) != static_cast<ssize_t>(keys.size())) {
      fail("typing ahead");
    }
    struct pollfd barrier = {slaveFd_, POLLIN, 0};
    ::poll(&barrier, 1, 0);
  }
  ::tcgetattr(slaveFd_, &termiosAtStart_);

  posix_spawnattr_t attributes;
  posix_spawn_file_actions_t actions;
  posix_spawnattr_init(&attributes);
  sigset_t defaults;
  sigemptyset(&defaults);
  for (int sig : {SIGINT, SIGQUIT, SIGTERM, SIGHUP, SIGPIPE, SIGCHLD, SIGTSTP, SIGTTIN, SIGTTOU})
    sigaddset(&defaults, sig);
  sigset_t none;
  sigemptyset(&none);
  posix_spawnattr_setsigdefault(&attributes, &defaults);
  posix_spawnattr_setsigmask(&attributes, &none);
  posix_spawnattr_setflags(&attributes,
                           POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, slavePath.c_str(), O_RDWR, 0);
  posix_spawn_file_actions_adddup2(&actions, inPipe[0] >= 0 ? inPipe[0] : STDOUT_FILENO,
                                   STDIN_FILENO);
  posix_spawn_file_actions_adddup2(&actions, errPipe[1], STDERR_FILENO);
  if (!options.workDir.empty()) {
    posix_spawn_file_actions_addchdir_np(&actions, options.workDir.c_str());
  }
  startTime_ = Clock::now();
  exitTime_ = startTime_;
  const int error = ::posix_spawn(&pid_, argv[0], &actions, &attributes, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  keepPipes(options, errPipe, inPipe);
  if (error != 0) {
    pid_ = -1;
    errno = error;
    fail("spawn " + options.program);
  }
  programPid_ = pid_;
  pidFd_ = static_cast<int>(::syscall(SYS_pidfd_open, pid_, 0));
  // As a terminal does: the program's exit is the terminal's last close, with all that costs.
  closeFd(slaveFd_);
}

bool PtySession::reap(bool block) {
  if (status_.ended) return true;
  int raw = 0;
  pid_t got;
  while ((got = ::waitpid(pid_, &raw, block ? 0 : WNOHANG)) < 0 && errno == EINTR) {
  }
  if (got != pid_) return false;
  exitTime_ = Clock::now();
  status_.ended = true;
  if (WIFEXITED(raw)) status_.code = WEXITSTATUS(raw);
  if (WIFSIGNALED(raw)) status_.signal = WTERMSIG(raw);
  if (slaveFd_ >= 0) ::tcgetattr(slaveFd_, &termiosAtExit_);
  closeFd(pidFd_);
  return true;
}

void PtySession::feed(const char* bytes, size_t length) {
  lastOutputTime_ = Clock::now();
  output_.append(bytes, length);
  if (screenFed_) screen_.feed(std::string_view(bytes, length));
}

void PtySession::drainStderr() {
  char buffer[4096];
  while (stderrFd_ >= 0) {
    ssize_t n = ::read(stderrFd_, buffer, sizeof buffer);
    if (n > 0) {
      stderr_.append(buffer, static_cast<size_t>(n));
    } else if (n == 0 || (errno != EINTR && errno != EAGAIN)) {
      closeFd(stderrFd_);
    } else if (errno == EAGAIN) {
      return;
    }
  }
}

// The program has exited: everything it wrote must reach the screen. With the harness's slave
// closed too the master reads end of file (EIO) only once all of it has been read.
void PtySession::finishAfterExit(Millis timeout) {
  closeFd(slaveFd_);
  closeFd(stdinFd_);
  auto deadline = Clock::now() + timeout;
  while (!idle() && Clock::now() < deadline)
    pump(std::chrono::duration_cast<Millis>(deadline - Clock::now()));
}

bool PtySession::idle() const {
  return status_.ended && masterClosed_ && stderrFd_ < 0;
}

constexpr Millis kConditionTick{20};

bool PtySession::pump(Millis timeout) {
  pollfd fds[4];
  int count = 0;
  int masterAt = -1, stderrAt = -1, stdinAt = -1, pidAt = -1;
  if (masterFd_ >= 0 && !masterClosed_) {
    masterAt = count;
    fds[count++] = {masterFd_, POLLIN, 0};
  }
  if (stderrFd_ >= 0) {
    stderrAt = count;
    fds[count++] = {stderrFd_, POLLIN, 0};
  }
  if (stdinFd_ >= 0) {
    stdinAt = count;
    fds[count++] = {stdinFd_, POLLOUT, 0};
  }
  if (pidFd_ >= 0) {
    pidAt = count;
    fds[count++] = {pidFd_, POLLIN, 0};
  }
  bool tick = running() && pidFd_ < 0;
  Millis wait = tick ? std::min(timeout, kExitTick) : timeout;
  if (count == 0 && !tick) return false;
  int ready = ::poll(fds, static_cast<nfds_t>(count), static_cast<int>(wait.count()));
  if (ready < 0) return false;

  bool output = false;
  if (masterAt >= 0 && fds[masterAt].revents) {
    char buffer[4096];
    for (;;) {
      ssize_t n = ::read(masterFd_, buffer, sizeof buffer);
      if (n > 0) {
        feed(buffer, static_cast<size_t>(n));
        output = true;
        continue;
      }
      if (n < 0 && errno == EINTR) continue;
      if (n == 0 || errno != EAGAIN) masterClosed_ = true;  // EIO: every slave is closed
      break;
    }
  }
  if (stderrAt >= 0 && fds[stderrAt].revents) {
    size_t before = stderr_.size();
    drainStderr();
    output = output || stderr_.size() != before;
  }
  if (stdinAt >= 0 && fds[stdinAt].revents) {
    ssize_t n = ::write(stdinFd_, stdinPending_.data(), stdinPending_.size());
    if (n > 0) stdinPending_.erase(0, static_cast<size_t>(n));
    if (stdinPending_.empty() || (n < 0 && errno != EAGAIN && errno != EINTR)) closeFd(stdinFd_);
  }
  bool exitSeen = (pidAt >= 0 && fds[pidAt].revents) || tick;
  if (exitSeen && running() && reap(false)) finishAfterExit(kDefaultTimeout);
  return output;
}

::testing::AssertionResult PtySession::waitFor(const std::function<bool(const PtySession&)>& ready,
                                               Millis timeout, std::string_view what) {
  auto deadline = Clock::now() + timeout;
  for (;;) {
    if (ready(*this)) return ::testing::AssertionSuccess();
    auto now = Clock::now();
    if (now >= deadline || idle()) break;
    // Woken by output, or after a short tick for conditions that no output announces (a
    // process state, a file).
    pump(std::min(std::chrono::duration_cast<Millis>(deadline - now), kConditionTick));
  }
  if (ready(*this)) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure()
         << "timed out after " << timeout.count() << " ms waiting for " << what
         << (idle() ? " (the program has ended)" : "") << "\n"
         << dump();
}

::testing::AssertionResult PtySession::waitForText(std::string_view text, Millis timeout) {
  std::string what = "text \"" + std::string(text) + "\"";
  return waitFor([text](const PtySession& s) { return s.screenContains(text); }, timeout, what);
}

bool PtySession::settle(Millis quiet, Millis timeout) {
  auto deadline = Clock::now() + timeout;
  auto lastOutput = Clock::now();
  for (;;) {
    auto now = Clock::now();
    if (now - lastOutput >= quiet || idle()) return true;
    if (now >= deadline) return false;
    auto until = std::min(lastOutput + quiet, deadline);
    if (pump(std::chrono::duration_cast<Millis>(until - now) + Millis{1}))
      lastOutput = Clock::now();
  }
}

void PtySession::type(std::string_view bytes) {
  auto deadline = Clock::now() + kDefaultTimeout;
  while (!bytes.empty()) {
    ssize_t n = ::write(masterFd_, bytes.data(), bytes.size());
    if (n > 0) {
      bytes.remove_prefix(static_cast<size_t>(n));
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno != EAGAIN) {
      ADD_FAILURE() << "typing failed: " << std::strerror(errno) << "\n" << dump();
      return;
    }
    if (Clock::now() >= deadline) {
      ADD_FAILURE() << "the program takes no more input\n" << dump();
      return;
    }
    // The input queue is full: let the program's output flow while it catches up.
    struct pollfd room = {masterFd_, POLLOUT | POLLIN, 0};
    ::poll(&room, 1, pollTimeout(deadline));
    if (room.revents & POLLIN) pump(Millis{0});
  }
}

void PtySession::typeLine(std::string_view text) {
  type(text);
  type(kEnter);
}

ExitStatus PtySession::waitExit(Millis timeout) {
  auto deadline = Clock::now() + timeout;
  while (!idle() && Clock::now() < deadline) {
    pump(std::chrono::duration_cast<Millis>(deadline - Clock::now()));
  }
  return status_;
}

void PtySession::kill(int signal) {
  if (running()) ::kill(programPid_, signal);
}

void PtySession::resize(int rows, int cols) {
  while (pump(Millis{0})) {
  }
  screen_.resize(rows, cols);
  struct winsize size {};
  size.ws_row = static_cast<unsigned short>(rows);
  size.ws_col = static_cast<unsigned short>(cols);
  if (masterFd_ >= 0 && ::ioctl(masterFd_, TIOCSWINSZ, &size) != 0) {
    ADD_FAILURE() << "resizing the pty failed: " << std::strerror(errno);
  }
}

void PtySession::hangUp() {
  while (pump(Millis{0})) {
  }
  closeFd(masterFd_);
  masterClosed_ = true;
}

void PtySession::holdOutput(bool held) {
  if (slaveFd_ < 0 || ::tcflow(slaveFd_, held ? TCOOFF : TCOON) != 0) {
    ADD_FAILURE() << "tcflow failed: " << std::strerror(errno);
  }
}

void PtySession::writeToTerminal(std::string_view bytes) {
  while (!bytes.empty() && slaveFd_ >= 0) {
    ssize_t n = ::write(slaveFd_, bytes.data(), bytes.size());
    if (n > 0) {
      bytes.remove_prefix(static_cast<size_t>(n));
    } else if (n < 0 && errno != EINTR) {
      ADD_FAILURE() << "writing to the terminal failed: " << std::strerror(errno);
      return;
    }
  }
  pump(Millis{0});
}

std::size_t PtySession::inputQueued() const {
  int queued = 0;
  if (slaveFd_ < 0 || ::ioctl(slaveFd_, FIONREAD, &queued) != 0) return 0;
  return static_cast<std::size_t>(queued);
}

void PtySession::setTermios(const struct termios& settings) {
  if (slaveFd_ < 0 || ::tcsetattr(slaveFd_, TCSANOW, &settings) != 0) {
    ADD_FAILURE() << "tcsetattr failed: " << std::strerror(errno);
  }
}

char PtySession::processState() const {
  std::ifstream statFile("/proc/" + std::to_string(programPid_) + "/stat");
  std::string stat((std::istreambuf_iterator<char>(statFile)), std::istreambuf_iterator<char>());
  size_t afterName = stat.rfind(')');
  if (afterName == std::string::npos || afterName + 2 >= stat.size()) return '?';
  return stat[afterName + 2];
}

struct termios PtySession::termiosNow() const {
  struct termios now = termiosAtExit_;
  if (running() && slaveFd_ >= 0) ::tcgetattr(slaveFd_, &now);
  return now;
}

std::optional<ProcessUsage> PtySession::usage() const {
  if (!running()) return std::nullopt;
  std::ifstream statFile("/proc/" + std::to_string(programPid_) + "/stat");
  std::string stat((std::istreambuf_iterator<char>(statFile)), std::istreambuf_iterator<char>());
  size_t afterName = stat.rfind(')');
  if (afterName == std::string::npos) return std::nullopt;
  // Fields after the name start at field 3 (state); utime and stime are fields 14 and 15.
  std::istringstream fields(stat.substr(afterName + 1));
  std::string field;
  unsigned long long utime = 0, stime = 0;
  for (int index = 3; index <= 15 && fields >> field; ++index) {
    if (index == 14) utime = std::stoull(field);
    if (index == 15) stime = std::stoull(field);
  }
  ProcessUsage usage;
  usage.cpuSeconds =
      static_cast<double>(utime + stime) / static_cast<double>(::sysconf(_SC_CLK_TCK));
  std::ifstream schedstat("/proc/" + std::to_string(programPid_) + "/schedstat");
  unsigned long long waitingNanoseconds = 0;
  schedstat >> usage.runNanoseconds >> waitingNanoseconds >> usage.timesScheduled;
  std::ifstream status("/proc/" + std::to_string(programPid_) + "/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.starts_with("VmRSS:")) usage.rssKb = std::stol(line.substr(6));
    if (line.starts_with("VmHWM:")) usage.peakRssKb = std::stol(line.substr(6));
  }
  return usage;
}

std::string PtySession::dump() const {
  std::ostringstream out;
  out << "program " << status_ << ", " << screen_.dump();
  if (!stderr_.empty()) out << "stderr:\n" << stderr_;
  return out.str();
}

}  // namespace pk::test
