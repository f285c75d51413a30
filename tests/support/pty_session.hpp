// The pseudo-terminal harness of the end-to-end tests and the bench: runs a program in a
// pseudo-terminal and reads its screen through a real terminal emulator (libvterm), with its
// output bytes, stderr, exit status, termios and resource use.
#pragma once

#include <sys/types.h>
#include <termios.h>

#include <chrono>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/vt_screen.hpp"

namespace pk::test {

using Millis = std::chrono::milliseconds;

// Generous enough for a sanitizer build on a loaded machine.
inline constexpr Millis kDefaultTimeout{5000};
// How long the output must stay quiet for settle() to call the screen finished.
inline constexpr Millis kQuietPeriod{100};

// Keys as a terminal sends them (the pty's input side).
inline constexpr std::string_view kEnter = "\r";
inline constexpr std::string_view kCtrlC = "\x03";
inline constexpr std::string_view kEscape = "\x1b";
inline constexpr std::string_view kBackspace = "\x7f";
inline constexpr std::string_view kLeft = "\x1b[D";
inline constexpr std::string_view kRight = "\x1b[C";
inline constexpr std::string_view kUp = "\x1b[A";
inline constexpr std::string_view kDown = "\x1b[B";
inline constexpr std::string_view kCtrlZ = "\x1a";
inline constexpr std::string_view kCtrlBackslash = "\x1c";

struct ExitStatus {
  bool ended = false;  // false: still running when the wait gave up
  int code = -1;       // exit code, when it ended by exiting
  int signal = 0;      // terminating signal, when a signal ended it
  friend bool operator==(const ExitStatus&, const ExitStatus&) = default;
};
ExitStatus exitedWith(int code);
ExitStatus killedBy(int signal);
std::ostream& operator<<(std::ostream& out, const ExitStatus& status);

// CPU time and memory of the running process, from /proc.
struct ProcessUsage {
  double cpuSeconds = 0;  // user + system time so far, in clock ticks (10 ms)
  // From the scheduler (/proc/PID/schedstat): the time run so far in nanoseconds, and how many
  // times it was given the processor, which a program asleep until input comes is not.
  unsigned long long runNanoseconds = 0;
  unsigned long long timesScheduled = 0;
  long rssKb = 0;      // resident set now (VmRSS)
  long peakRssKb = 0;  // high-water mark of the resident set (VmHWM)
};

struct StartOptions {
  std::string program{};            // path of the executable (not searched in PATH)
  std::vector<std::string> args{};  // argv[1..]; argv[0] is the program path
  std::string workDir{};            // working directory; empty: the harness's own
  // Added to (or replacing in) the harness's own environment, "NAME=value" each. The locale is
  // set too, so that the harness's own does not decide the program's character set.
  std::vector<std::string> env = {"TERM=xterm-256color", "LC_ALL=", "LC_CTYPE=", "LANG=C.UTF-8"};
  int rows = 25;
  int cols = 80;
  // The kind of terminal the screen plays, to go with the TERM and locale above.
  VtKind terminal{};
  // Written to the pty before the program is executed, so that they wait in its input queue as
  // keys typed ahead do. They pass the line discipline under the pty's settings at that moment
  // (by default a fresh pty's cooked mode: echoed, CR turned into NL, Ctrl-C a signal).
  std::string typedAhead{};
  // Settings for the pty before anything is written to it; unset: the kernel's defaults.
  std::optional<struct termios> initialTermios{};
  // When set, stdin is a pipe that delivers these bytes and then end of file, instead of the
  // pty; stdout stays on the pty.
  std::optional<std::string> stdinText{};
  // Run the program as a shell runs a job: in a process group of its own that is the terminal's
  // foreground group, with a minimal shell as its parent and session leader, which waits for it
  // and ends with the same status. Only then does Ctrl-Z stop it: the kernel refuses to stop a
  // process group with no parent in the session (the program alone in its session is one).
  // The shell ignores SIGHUP, so a hang-up reaches the program only as the terminal's end.
  bool asJob = false;
  // Whether the program starts with the harness's environment under `env`, or with `env` alone.
  bool inheritEnvironment = true;
  // Started with posix_spawn instead of fork: the child shares the harness's memory until it
  // executes, so that what the harness's process holds does not enter a start-up timing as page
  // tables to copy. The harness lets go of the terminal's program side at once, so that the
  // program's exit is the terminal's last close, as in a terminal window; its settings after the
  // exit are then unknown. Not as a job; no core-size limit is set.
  bool spawn = false;
  // Whether the output goes onto the screen too; without, only output() holds it (for timings,
  // which the emulator's work would otherwise enter).
  bool screen = true;
};

// The environment variable naming a command that runs the program under test (the program
// given as PACEKEEPER_BINARY) in the harness: "valgrind --error-exitcode=99 -q" for instance,
// split at blanks, searched in PATH. Standard programs that the harness's own tests run are never
// wrapped. Anything the wrapper reports in valgrind's form (lines that start with "==pid==") on the
// program's stderr fails the test, even one that never looks at stderr.
inline constexpr const char* kWrapperVariable = "PACEKEEPER_WRAPPER";

// A cooked pty's settings turned raw (cfmakeraw), for StartOptions::initialTermios.
struct termios rawTermios();
// Settings a full-screen program takes: no line editing, no echo, the signal keys kept.
bool isRaw(const struct termios& settings);

// Compares the settings a program must hand back (iflag, oflag, cflag, lflag, c_cc); the
// message names every field that differs.
::testing::AssertionResult sameTermios(const struct termios& before, const struct termios& after);

// One program in a pty of its own. Its stdout (and stdin, unless redirected) is the pty, its
// stderr a pipe captured here. Everything it writes is fed to a libvterm screen of the same size;
// the screen's answers to queries (cursor position, device attributes) are written back to the
// program as a real terminal's would be. Output is read only inside the calls below (the pump),
// each waiting on poll with a timeout, never spinning. Rows and columns count from 1.
// Not copyable; the destructor kills (SIGKILL) and reaps a program still running. No core files
// are written: the child runs with a core size limit of 0.
// The harness ignores SIGPIPE in the test process, so that feeding a program that has gone fails
// as a write instead of killing the tests.
class PtySession {
 public:
  // Starts the program; throws std::runtime_error if the pty, fork or exec fails.
  explicit PtySession(StartOptions options);
  // Shorthand: program and arguments, in the harness's working directory.
  PtySession(std::string program, std::vector<std::string> args);
  ~PtySession();
  PtySession(const PtySession&) = delete;
  PtySession& operator=(const PtySession&) = delete;

  // Screen, as VtScreen reads it.
  const VtScreen& screen() const { return screen_; }
  int rows() const { return screen_.rows(); }
  int cols() const { return screen_.cols(); }
  std::string rowText(int row) const { return screen_.rowText(row); }
  std::u32string rowCodePoints(int row) const { return screen_.rowCodePoints(row); }
  VtCell cell(int row, int col) const { return screen_.cell(row, col); }
  bool screenContains(std::string_view text) const { return screen_.screenContains(text); }
  std::optional<std::pair<int, int>> findText(std::string_view text) const {
    return screen_.findText(text);
  }
  std::pair<int, int> cursor() const { return screen_.cursor(); }
  bool cursorVisible() const { return screen_.cursorVisible(); }
  bool altScreen() const { return screen_.altScreen(); }
  const std::string& cursorColour() const { return screen_.cursorColour(); }
  // Every row with its number, cursor, modes and the stderr so far: for failure messages.
  std::string dump() const;

  // Every byte the program wrote to the terminal so far, and when the last of them was read.
  const std::string& output() const { return output_; }
  std::chrono::steady_clock::time_point lastOutputTime() const { return lastOutputTime_; }
  // Just before the fork, and when the exit was reaped (the start time until then).
  std::chrono::steady_clock::time_point startTime() const { return startTime_; }
  std::chrono::steady_clock::time_point exitTime() const { return exitTime_; }

  // Waiting. Each pumps output until its condition holds or the timeout passes; on a timeout the
  // failure message carries what was awaited and dump().
  [[nodiscard]] ::testing::AssertionResult waitFor(
      const std::function<bool(const PtySession&)>& ready, Millis timeout = kDefaultTimeout,
      std::string_view what = "condition");
  [[nodiscard]] ::testing::AssertionResult waitForText(std::string_view text,
                                                       Millis timeout = kDefaultTimeout);
  // Pumps until no output has come for `quiet`; false if output kept coming until the timeout.
  bool settle(Millis quiet = kQuietPeriod, Millis timeout = kDefaultTimeout);

  // Input: bytes written to the pty as typed keys.
  void type(std::string_view bytes);
  void typeLine(std::string_view text);  // the text, then Enter
  // Bytes typed that the program has not read yet.
  std::size_t inputQueued() const;

  // Faults of the terminal itself.
  // The window changes size, as when the user drags it: the screen is resized first, then the
  // pty, which sends SIGWINCH to the foreground process group.
  void resize(int rows, int cols);
  // The terminal goes away (its window closed): the pty's master is closed, so the program gets
  // SIGHUP (as session leader) and its terminal reads end of file and fails writes with EIO. The
  // screen keeps what it showed; typing is no longer possible.
  void hangUp();
  // While held, the terminal takes no output (tcflow TCOOFF): the program's writes block.
  void holdOutput(bool held);
  // Bytes written to the terminal by someone else, as a shell does while the program is stopped.
  void writeToTerminal(std::string_view bytes);
  // Settings made by someone else, as a shell makes its own while the program is stopped.
  void setTermios(const struct termios& settings);

  // End. waitExit pumps until the program has exited and its output is all on the screen, then
  // reaps it; once ended it returns the same status again.
  ExitStatus waitExit(Millis timeout = kDefaultTimeout);
  void kill(int signal);
  bool running() const { return !status_.ended; }
  pid_t pid() const { return programPid_; }  // the program's, also when it runs as a job
  // Its state letter from /proc (R running, S sleeping, T stopped...); '?' once it has gone.
  char processState() const;
  const std::string& stderrText() const { return stderr_; }

  // The pty's settings just before the program was executed.
  const struct termios& termiosAtStart() const { return termiosAtStart_; }
  // While the program runs: its settings now; once it has ended: as it left them at its exit.
  struct termios termiosNow() const;

  // CPU and memory of the program while it runs; none once it has ended.
  std::optional<ProcessUsage> usage() const;

 private:
  void start(const StartOptions& options);
  void keepPipes(const StartOptions& options, const int (&errPipe)[2], const int (&inPipe)[2]);
  void spawn(const StartOptions& options, std::vector<char*>& argv, std::vector<char*>& envp,
             const int (&errPipe)[2], const int (&inPipe)[2]);
  void release();
  bool pump(Millis timeout);
  void feed(const char* bytes, size_t length);
  void drainStderr();
  void finishAfterExit(Millis timeout);
  bool reap(bool block);
  bool idle() const;

  pid_t pid_ = -1;         // the child waited for: the program, or the shell of a job
  pid_t programPid_ = -1;  // the program itself
  int masterFd_ = -1;
  int slaveFd_ = -1;      // kept open here so the settings can be read before and after the run
  int stderrFd_ = -1;     // read end of the program's stderr
  int stdinFd_ = -1;      // write end of the stdin pipe, while bytes remain to be written
  int pidFd_ = -1;        // readable when the program exits; -1: poll in short ticks instead
  bool wrapped_ = false;  // the program runs under the wrapper
  bool masterClosed_ = false;  // the program and all it started have let go of the pty
  std::string stdinPending_;
  std::string stderr_;
  VtScreen screen_;
  std::string output_;
  std::chrono::steady_clock::time_point lastOutputTime_{};
  std::chrono::steady_clock::time_point startTime_{};
  std::chrono::steady_clock::time_point exitTime_{};
  bool screenFed_ = true;
  ExitStatus status_;
  struct termios termiosAtStart_ {};
  struct termios termiosAtExit_ {};
};

}  // namespace pk::test
