// The program's screens as predicates, and the dialogues driven through them.
#include "tests/support/program_screen.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdio>
#include <ctime>
#include <fstream>
#include <optional>
#include <thread>

#include "calendar/day_number.hpp"
#include "tests/support/other_user.hpp"

namespace pk::test {

namespace {

// The system call a process is blocked in, with its first two arguments; false when it is in none.
bool blockedIn(int pid, long& number, unsigned long& first, unsigned long& second) {
  std::ifstream call("/proc/" + std::to_string(pid) + "/syscall");
  // The number is decimal and the arguments are hexadecimal, so std::hex comes after the first
  // extraction. A running process shows a word instead of a number and fails to parse; one blocked
  // outside any system call shows -1, which the last test rejects.
  return static_cast<bool>(call >> number >> std::hex >> first >> second) && number >= 0;
}

}  // namespace

bool waitsToWrite(int pid) {
  long number = -1;
  unsigned long fds = 0;
  unsigned long count = 0;
  if (!blockedIn(pid, number, fds, count)) return false;
  // A write to any descriptor counts: the first argument, here in `fds`, is not looked at.
  if (number == SYS_write) return true;
  if (number != SYS_poll || count == 0) return false;
  // The first descriptor polled, read from the process's memory: the terminal, asked for room.
  const int memory = ::open(("/proc/" + std::to_string(pid) + "/mem").c_str(), O_RDONLY);
  struct pollfd first {};
  // For a poll, `fds` is the address of the array in the other process, and /proc/PID/mem takes
  // such an address as its file offset. A failed open or a short read makes the answer false.
  const bool read =
      memory >= 0 && ::pread(memory, &first, sizeof first, static_cast<off_t>(fds)) == sizeof first;
  if (memory >= 0) ::close(memory);
  return read && (first.events & POLLOUT) != 0;
}

bool waitsForALock(int pid) {
  long number = -1;
  unsigned long fd = 0;
  unsigned long command = 0;
  // Only the blocking request on an open file description lock matches; a wait in plain F_SETLKW
  // does not.
  return blockedIn(pid, number, fd, command) && number == SYS_fcntl && command == F_OFD_SETLKW;
}

bool waitsForALockWithin(int pid, Millis timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    // Looked at before the deadline is, so even a zero timeout gets one look.
    if (waitsForALock(pid)) return true;
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(Millis{10});
  }
}

::testing::AssertionResult sleepsThroughASecond(int pid) {
  const std::string path = "/proc/" + std::to_string(pid) + "/schedstat";
  auto timesRun = [&path] {
    std::ifstream schedstat(path);
    unsigned long long running = 0, waiting = 0, times = 0;
    schedstat >> running >> waiting >> times;
    // The third field counts the times on the processor; the first two are read only to get past
    // them. A process that has gone leaves no file or no fields, hence nullopt.
    return schedstat ? std::optional(times) : std::nullopt;
  };
  const auto before = timesRun();
  std::this_thread::sleep_for(std::chrono::seconds(1));
  const auto after = timesRun();
  if (!before || !after) return ::testing::AssertionFailure() << "no " << path;
  // A count going from 40 to 42 passes; 43 fails and is reported as woken 3 times.
  if (*after - *before <= 2) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "woken " << *after - *before << " times in a second";
}

std::string padded(std::string text) {
  // Longer text is cut to 80 as well, so rowShows compares no more than the first 80 characters.
  text.resize(80, ' ');
  return text;
}

std::string trimmed(std::string text) {
  // For empty or all-blank text the search gives npos, and npos + 1 wraps to 0, which erases
  // everything.
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

bool rowShows(const PtySession& s, int row, std::string_view text) {
  return s.rowText(row).substr(0, 80) == padded(std::string(text));
}

StartOptions inDirectory(const TempDir& dir) {
  return inDirectory(dir.path());
}

StartOptions inDirectory(const std::string& workDir) {
  StartOptions options;
  options.program = PACEKEEPER_BINARY;
  options.workDir = workDir;
  return options;
}

StartOptions throughShell(const TempDir& dir, const std::string& preparation,
                          const std::string& launcher) {
  return throughShell(dir.path(), preparation, launcher);
}

StartOptions throughShell(const std::string& workDir, const std::string& preparation,
                          const std::string& launcher) {
  StartOptions options = inDirectory(workDir);
  options.program = "/bin/bash";
  // With -c, bash takes the argument after the command string as $0, so the path needs no quoting
  // inside the command itself.
  const std::string exec = launcher.empty() ? "exec \"$0\"" : "exec " + launcher + " \"$0\"";
  // A launcher runs it as another user, who may not reach the build tree: a copy, then.
  const std::string program =
      launcher.empty() ? PACEKEEPER_BINARY
                       : copyForOtherUsers(PACEKEEPER_BINARY).value_or(PACEKEEPER_BINARY);
  // The preparation is joined with a semicolon, so exec runs even when the preparation fails:
  // "ulimit -n 9" becomes `ulimit -n 9; exec "$0"`.
  options.args = {"-c", preparation.empty() ? exec : preparation + "; " + exec, program};
  return options;
}

ScreenCheck menuPrompt(int row, std::string_view typed) {
  const std::string expected = std::string(kMenuPrompt) + std::string(typed);
  // The check holds its own string, since the characters behind `typed` may be gone by the time it
  // runs.
  return [row, expected](const PtySession& s) {
    // Columns count from 1: the bare prompt has 40 characters, so the cursor belongs in column 41,
    // and in 43 after "ab".
    return rowShows(s, row, expected) && s.cursor() == std::pair{row, int(expected.size()) + 1} &&
           s.cursorVisible() && s.altScreen();
  };
}

ScreenCheck fullMenu(std::string_view typed) {
  ScreenCheck prompt = menuPrompt(20, typed);
  return [prompt](const PtySession& s) {
    if (!prompt(s) || !rowShows(s, 8, std::string(24, ' ') + std::string(kTitle)) ||
        !rowShows(s, 11, std::string(9, ' ') + std::string(kFunctionsHeading))) {
      return false;
    }
    for (int i = 0; i < 6; ++i) {
      if (!rowShows(s, 13 + i, std::string(9, ' ') + std::string(kFunctions[i]))) return false;
    }
    return true;
  };
}

ScreenCheck chartShown() {
  return [](const PtySession& s) {
    return s.screenContains(kChartAxis) && !s.cursorVisible() && s.altScreen();
  };
}

ScreenCheck stateIs(char state) {
  return [state](const PtySession& s) { return s.processState() == state; };
}

ScreenCheck atQuestion(int i) {
  const std::string prompt = std::string(kQuestions[i]) + "? ";
  return [prompt, i](const PtySession& s) {
    // Question 1 is on row 4; "How many miles? " has 16 characters, so the cursor waits in column
    // 17.
    const int row = 2 + 2 * i;
    return rowShows(s, row, prompt) && s.cursor() == std::pair{row, int(prompt.size()) + 1} &&
           s.cursorVisible();
  };
}

::testing::AssertionResult answerDialogue(PtySession& s, std::string_view letter,
                                          const std::vector<std::string>& answers) {
  s.typeLine(letter);
  for (std::size_t i = 0; i < answers.size(); ++i) {
    // Each answer is held back until its question shows, so a failure names the question that
    // never came. There may be no more answers than entries in kQuestions.
    auto asked = s.waitFor(atQuestion(int(i)), kDefaultTimeout, std::string(kQuestions[i]));
    if (!asked) return asked;
    s.typeLine(answers[i]);
  }
  return ::testing::AssertionSuccess();
}

::testing::AssertionResult enterDay(PtySession& s, const std::vector<std::string>& answers,
                                    std::string_view letter) {
  auto answered = answerDialogue(s, letter, answers);
  if (!answered) return answered;
  // The list now stands below the questions, so the prompt is on row 22 instead of fullMenu's 20.
  // All the questions must have been answered for it to appear.
  return s.waitFor(menuPrompt(22), kDefaultTimeout, "function list below the answers");
}

int todayDayNumber() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char text[48];
  // tm_mon counts from 0 and tm_year from 1900: 0 and 100 print as 01 and 2000. The clock is read
  // at each call, so results on either side of midnight differ.
  std::snprintf(text, sizeof text, "%02d-%02d-%04d", local.tm_mon + 1, local.tm_mday,
                local.tm_year + 1900);
  return pk::dayNumberFromText(text);
}

::testing::AssertionResult greenOnBlack(const PtySession& s) {
  for (int row = 1; row <= s.rows(); ++row) {
    for (int column = 1; column <= s.cols(); ++column) {
      const VtCell cell = s.cell(row, column);
      // A blank shows no foreground, so only its background is checked.
      if (cell.bg != 0 || (cell.ch != U' ' && cell.fg != 2)) {
        return ::testing::AssertionFailure() << "cell " << row << "," << column << " has colours "
                                             << cell.fg << " on " << cell.bg << "\n"
                                             << s.dump();
      }
    }
  }
  return ::testing::AssertionSuccess();
}

::testing::AssertionResult handedBack(const PtySession& s) {
  if (s.altScreen())
    return ::testing::AssertionFailure() << "still on the alternate screen\n" << s.dump();
  if (!s.cursorVisible())
    return ::testing::AssertionFailure() << "the cursor is hidden\n" << s.dump();
  // termiosNow gives the settings saved by reap once the program has ended, so this works for a
  // stopped program and a finished one alike.
  return sameTermios(s.termiosAtStart(), s.termiosNow());
}

::testing::AssertionResult stopJob(PtySession& s, Stop way) {
  switch (way) {
    case Stop::kCtrlZ:
      s.type(kCtrlZ);
      break;
    case Stop::kSigtstp:
      s.kill(SIGTSTP);
      break;
    case Stop::kSigstop:
      s.kill(SIGSTOP);
      break;
  }
  if (::testing::AssertionResult stopped = s.waitFor(stateIs('T'), kDefaultTimeout, "stopped");
      !stopped) {
    return stopped;
  }
  // The program had no chance to restore anything, so handedBack is not asked here: the alternate
  // screen may still be on.
  if (way == Stop::kSigstop) {
    s.setTermios(s.termiosAtStart());
    return ::testing::AssertionSuccess();
  }
  // The state can read 'T' before the program's last output has been pumped from the master, so
  // the screen is given time to catch up before handedBack judges it.
  if (::testing::AssertionResult main = s.waitFor(
          [](const PtySession& p) { return !p.altScreen(); }, kDefaultTimeout, "main screen");
      !main) {
    return main;
  }
  return handedBack(s);
}

void expectCleanExit(PtySession& s) {
  // This must come first: waitExit pumps until the output and standard error are drained, which
  // the two checks below rely on.
  EXPECT_EQ(s.waitExit(), exitedWith(0));
  EXPECT_EQ(s.stderrText(), "");
  EXPECT_TRUE(handedBack(s));
}

void quitCleanly(PtySession& s) {
  s.typeLine("q");
  expectCleanExit(s);
}

std::string signalAtTheMenu(int signal) {
  TempDir dir;
  // Declared after `dir`, so destroyed before it: the program is killed, if still running, while
  // its directory object still exists.
  PtySession s(inDirectory(dir));
  if (!s.waitFor(fullMenu(), kDefaultTimeout, "menu")) {
    ADD_FAILURE() << "no menu";
    return "";
  }
  s.type("ab");
  // isRaw requires the terminal's own echo to be off, so the "ab" on the screen was drawn by the
  // program. No Enter was typed, which keeps the keys on the prompt.
  if (!s.waitFor(fullMenu("ab"), kDefaultTimeout, "typed") || !isRaw(s.termiosNow())) {
    ADD_FAILURE() << "the typed keys not echoed on a raw terminal";
    return "";
  }
  s.kill(signal);
  EXPECT_EQ(s.waitExit(), killedBy(signal));
  EXPECT_TRUE(handedBack(s));
  return s.stderrText();
}

}  // namespace pk::test
