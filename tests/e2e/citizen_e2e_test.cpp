// The program where real terminals and real faults meet it, each fault provoked in a
// pseudo-terminal: signals, a terminal that stops, shrinks, stalls or goes away, crashes, killed
// runs and concurrent writers of the log, idle cost and memory over a long run.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "app/program.hpp"
#include "terminal/terminal.hpp"
#include "tests/support/log_bytes.hpp"
#include "tests/support/program_screen.hpp"
#include "tests/support/pty_session.hpp"

namespace pk::test {
namespace {

using namespace std::chrono_literals;

// The program's 25 rows as the terminal shows them.
std::vector<std::string> rowsOf(const PtySession& s) {
  std::vector<std::string> rows;
  for (int row = 1; row <= 25; ++row)
    rows.push_back(s.rowText(row));
  return rows;
}

// Whether the program's VmRSS is its own: not under AddressSanitizer, not under a wrapper.
bool residentSetIsTheProgramsOwn() {
#if defined(__SANITIZE_ADDRESS__)
  return false;
#else
  const char* wrapper = ::getenv(kWrapperVariable);
  return wrapper == nullptr || *wrapper == '\0';
#endif
}

// A log of twelve records with bytes that no record the program writes would hold (bytes 8 to 127
// are not zero), so that any write, truncation or rewrite shows.
std::string prefilledLog() {
  std::string bytes(12 * 128, '\0');
  std::uint32_t seed = 12345;
  for (char& byte : bytes) {
    seed = seed * 1103515245 + 12345;
    byte = static_cast<char>(seed >> 16);
  }
  return bytes;
}

// The five answers of a data entry after "e": date, miles, time, feel, weight.
std::string entryKeys(std::string_view date, int miles, int time, int feel, int weight) {
  return "e\r" + std::string(date) + "\r" + std::to_string(miles) + "\r" + std::to_string(time) +
         "\r" + std::to_string(feel) + "\r" + std::to_string(weight) + "\r";
}

// ---------------------------------------------------------------------------------------------
// Signals that end the program.

TEST(CitizenSignals, TerminatingSignalsEndThroughTheEndProcedureAndKeepTheirCause) {
  // Sent by kill: Ctrl-\ on the terminal is an ordinary key (keys_handover_e2e_test.cpp).
  struct Case {
    const char* name;
    int signal;
  } cases[] = {
      {"SIGTERM", SIGTERM},
      {"SIGHUP", SIGHUP},
      {"SIGQUIT", SIGQUIT},
  };
  for (const Case& c : cases) {
    // Once while a line is being typed, once at the chart's key wait with the log open.
    for (bool atChart : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (atChart ? " at the chart" : " at the prompt"));
      TempDir dir;
      const std::string log = prefilledLog();
      dir.writeFile("training.log", log);
      PtySession s(inDirectory(dir));
      ASSERT_TRUE(s.waitFor(fullMenu(), kDefaultTimeout, "menu"));
      if (atChart) {
        s.type("m\r3/1\r");
        ASSERT_TRUE(s.waitFor(chartShown(), kDefaultTimeout, "chart"));
      } else {
        s.type("ab");
        ASSERT_TRUE(s.waitFor(fullMenu("ab"), kDefaultTimeout, "typed"));
      }
      s.kill(c.signal);
      EXPECT_EQ(s.waitExit(), killedBy(c.signal));
      EXPECT_TRUE(handedBack(s));
      EXPECT_EQ(s.stderrText(), "") << "no report";
      EXPECT_EQ(dir.readFile("training.log"), log);
    }
  }
}

// How a program that was the session leader of a terminal that hung up may end: the kernel wakes
// its read with end of file just before it sends SIGHUP, so it may meet either first. Both lead
// through the end procedure.
bool endedByHangUp(const ExitStatus& status) {
  return status == exitedWith(0) || status == killedBy(SIGHUP);
}

TEST(CitizenSignals, AHungUpTerminalEndsTheProgramAtOnce) {
  // As session leader the program also gets SIGHUP; as a shell's job it sees only the terminal's
  // end (reads at end of file, writes failing with EIO) and ends as at end of input. Either way
  // it neither hangs nor spins: it is gone within the wait.
  for (bool asJob : {false, true}) {
    for (bool atChart : {false, true}) {
      SCOPED_TRACE(std::string(asJob ? "job" : "session leader") +
                   (atChart ? ", at the chart" : ", at the prompt"));
      TempDir dir;
      StartOptions options = inDirectory(dir);
      options.asJob = asJob;
      PtySession s(options);
      ASSERT_TRUE(s.waitFor(fullMenu(), kDefaultTimeout, "menu"));
      if (atChart) {
        s.type("h\r\r");
        ASSERT_TRUE(s.waitFor(chartShown(), kDefaultTimeout, "chart"));
      }
      const auto before = std::chrono::steady_clock::now();
      s.hangUp();
      const ExitStatus status = s.waitExit();
      if (asJob) {
        EXPECT_EQ(status, exitedWith(0));
      } else {
        EXPECT_PRED1(endedByHangUp, status);
      }
      EXPECT_LT(std::chrono::steady_clock::now() - before, 2s);
    }
  }
}

// ---------------------------------------------------------------------------------------------
// Stopping and continuing.

TEST(CitizenSuspend, CtrlZStopsLikeAJobAndContinuingRepaintsTheScreen) {
  TempDir dir;
  StartOptions options = inDirectory(dir);
  options.asJob = true;
  PtySession s(options);
  ASSERT_TRUE(s.waitFor(fullMenu(), kDefaultTimeout, "menu"));
  s.type("ab");
  ASSERT_TRUE(s.waitFor(fullMenu("ab"), kDefaultTimeout, "typed"));

  // At the prompt, a line being typed: the cursor comes back with it.
  ASSERT_TRUE(stopJob(s, Stop::kCtrlZ));
  s.writeToTerminal("\n[1]+  Stopped                 pacekeeper\n$ fg\n");
  s.kill(SIGCONT);
  ASSERT_TRUE(s.waitFor(fullMenu("ab"), kDefaultTimeout, "repainted menu"));
  EXPECT_TRUE(isRaw(s.termiosNow()));
  EXPECT_FALSE(s.screenContains("Stopped")) << s.dump();
  s.type("c");  // keys reach the line again
  ASSERT_TRUE(s.waitFor(fullMenu("abc"), kDefaultTimeout, "typed after resume"));

  // At the chart's key wait the cursor stays hidden.
  s.type(kEscape);  // Esc erases the answer; what follows within its wait would be Alt+key
  ASSERT_TRUE(s.waitFor(fullMenu(), kDefaultTimeout, "answer erased"));
  s.typeLine("w");
  ASSERT_TRUE(s.waitForText("What is the end date for the period (def=today)? "));
  s.typeLine("2/10");
  ASSERT_TRUE(s.waitFor(chartShown(), kDefaultTimeout, "chart"));
  const std::vector<std::string> chart = rowsOf(s);
  ASSERT_TRUE(stopJob(s, Stop::kCtrlZ)) << "at the chart";
  s.writeToTerminal("$ fg\n");
  s.kill(SIGCONT);
  ASSERT_TRUE(s.waitFor(
      [&chart](const PtySession& p) {
        return rowsOf(p) == chart && p.altScreen() && !p.cursorVisible();
      },
      kDefaultTimeout, "the same chart again, cursor hidden"));
  s.type(" ");  // the key the chart waits for
  ASSERT_TRUE(s.waitFor(fullMenu(), kDefaultTimeout, "menu after the chart"));
  quitCleanly(s);
}

TEST(CitizenSuspend, ContinuedAfterAStopItCouldNotSeeItTakesTheTerminalBack) {
  // SIGSTOP cannot be caught: the shell may have reset the terminal meanwhile.
  TempDir dir;
  PtySession s(inDirectory(dir));
  ASSERT_TRUE(s.waitFor(fullMenu(), kDefaultTimeout, "menu"));
  s.type("xy");
  ASSERT_TRUE(s.waitFor(fullMenu("xy"), kDefaultTimeout, "typed"));
  // What a shell does to the terminal while the job is stopped: its own settings (stopJob), the
  // main screen, its output; and stray bytes on the screen.
  ASSERT_TRUE(stopJob(s, Stop::kSigstop));
  s.writeToTerminal("\x1b[?1049l\x1b[?7h\x1b[?25h$ stray output\r\n");
  s.kill(SIGCONT);
  ASSERT_TRUE(s.waitFor(fullMenu("xy"), kDefaultTimeout, "repainted menu"));
  EXPECT_FALSE(s.screenContains("stray")) << s.dump();
  EXPECT_TRUE(isRaw(s.termiosNow())) << "the settings are the program's again";
  s.type(kEscape);
  ASSERT_TRUE(s.waitFor(fullMenu(), kDefaultTimeout, "answer erased"));
  s.type("q\r");
  EXPECT_EQ(s.waitExit(), exitedWith(0));
  EXPECT_TRUE(handedBack(s));
}

// ---------------------------------------------------------------------------------------------
// Window sizes.

TEST(CitizenResize, ALargerTerminalShowsTheScreenAtTheTopLeftAndTheRestBlank) {
  TempDir dir;
  StartOptions options = inDirectory(dir);
  options.rows = 30;
  options.cols = 100;
  PtySession s(options);
  ASSERT_TRUE(s.waitFor(fullMenu(), kDefaultTimeout, "menu on 100 x 30"));
  std::vector<std::string> screen;
  for (int row = 1; row <= 25; ++row)
    screen.push_back(s.rowText(row).substr(0, 80));
  s.writeToTerminal("\x1b[3;3HJUNK\x1b[28;90HJUNK\x1b[12;85HJUNK");
  s.resize(40, 120);
  ASSERT_TRUE(s.waitFor(
      [&screen](const PtySession& p) {
        for (int row = 1; row <= p.rows(); ++row) {
          const std::string text = p.rowText(row);
          const std::string left = row <= 25 ? screen[row - 1] : std::string(80, ' ');
          if (text != left + std::string(40, ' ')) return false;
        }
        return p.cursor() == std::pair{20, 41};
      },
      kDefaultTimeout, "the 80 x 25 screen at the top left of 120 x 40, the rest blank"));
  quitCleanly(s);
}

TEST(CitizenResize, ASmallTerminalShowsANoticeAndKeysStillWork) {
  TempDir dir;
  PtySession s(inDirectory(dir));
  ASSERT_TRUE(s.waitFor(fullMenu(), kDefaultTimeout, "menu"));
  auto notice = [](int cols, int rows) {
    const std::string has = cols < 80 ? std::to_string(80 - cols) + " column" : std::string();
    return [has, rows](const PtySession& p) {
      std::string all;
      for (int row = 1; row <= p.rows(); ++row)
        all += trimmed(p.rowText(row)) + " ";
      return all.find("80 x 24") != std::string::npos && all.find(has) != std::string::npos &&
             (rows >= 24 || all.find("taller") != std::string::npos) &&
             all.find("PACEKEEPERLEDGER") == std::string::npos && !p.cursorVisible();
    };
  };
  struct Size {
    int rows, cols;
  } small[] = {{20, 60}, {23, 80}, {25, 79}, {10, 16}};
  for (const Size& size : small) {
    SCOPED_TRACE(std::to_string(size.cols) + " x " + std::to_string(size.rows));
    s.resize(size.rows, size.cols);
    ASSERT_TRUE(s.waitFor(notice(size.cols, size.rows), kDefaultTimeout, "notice"));
  }
  s.typeLine("x");  // answered while the notice is shown
  s.resize(25, 80);
  ASSERT_TRUE(s.waitFor(menuPrompt(22), kDefaultTimeout, "full screen again"));
  EXPECT_EQ(trimmed(s.rowText(20)), std::string(kMenuPrompt) + "x");
  EXPECT_EQ(s.findText(kTitle), (std::pair{8, 25}));
  // Quitting while small ends as always.
  s.resize(12, 40);
  ASSERT_TRUE(s.waitFor(notice(40, 12), kDefaultTimeout, "notice"));
  quitCleanly(s);
}

TEST(CitizenResize, EveryResizeRepaintsTheWholeScreen) {
  TempDir dir;
  PtySession s(inDirectory(dir));
  ASSERT_TRUE(s.waitFor(fullMenu(), kDefaultTimeout, "menu"));
  s.type("m\r\r");
  ASSERT_TRUE(s.waitFor(chartShown(), kDefaultTimeout, "chart"));
  const std::vector<std::string> chart = rowsOf(s);
  for (int round = 0; round < 3; ++round) {
    s.writeToTerminal("\x1b[2J\x1b[5;5Hgarbage");
    s.resize(26 + round % 2 * 4, 80);
    ASSERT_TRUE(s.waitFor(
        [&chart](const PtySession& p) {
          return rowsOf(p) == chart && !p.screenContains("garbage");
        },
        kDefaultTimeout, "chart repainted"));
  }
  s.type(" ");
  ASSERT_TRUE(s.waitFor(fullMenu(), kDefaultTimeout, "menu"));
  s.typeLine("q");
  EXPECT_EQ(s.waitExit(), exitedWith(0));
}

// ---------------------------------------------------------------------------------------------
// Crashes.

TEST(CitizenCrash, CrashSignalsPutTheTerminalBackAndDieOfTheSignal) {
  for (int signal : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT}) {
    SCOPED_TRACE(::strsignal(signal));
    // What a crash leaves on standard error is the wrapper's (valgrind reports it there).
    signalAtTheMenu(signal);
  }
}

// ---------------------------------------------------------------------------------------------
// Output.

TEST(CitizenOutput, WritesSurviveInterruptionsAndPartialWrites) {
  TempDir dir;
  PtySession s(inDirectory(dir));
  ASSERT_TRUE(s.waitFor(fullMenu(), kDefaultTimeout, "menu"));
  // A terminal that takes nothing: every write blocks, and each signal interrupts it.
  s.holdOutput(true);
  s.type("ab");
  std::this_thread::sleep_for(50ms);
  for (int i = 0; i < 20; ++i) {
    s.kill(SIGWINCH);
    std::this_thread::sleep_for(2ms);
  }
  s.holdOutput(false);
  ASSERT_TRUE(s.waitFor(fullMenu("ab"), kDefaultTimeout, "menu after the stall"));
  // A terminal that reads nothing for a while: its buffer fills in the middle of a frame, so writes
  // return part done when a signal arrives. Each SIGWINCH repaints the whole screen.
  std::string typed = "ab";
  for (int i = 0; i < 120; ++i) {
    s.kill(SIGWINCH);
    if (i % 6 == 0) {
      const char key = static_cast<char>('c' + i % 20);
      typed += key;
      s.type(std::string(1, key));
    }
    std::this_thread::sleep_for(1ms);
  }
  ASSERT_TRUE(s.waitFor(fullMenu(typed), 2 * kDefaultTimeout, "menu after the flood"));
  // The same at a chart, whose repaints are larger: the buffer fills within a few dozen.
  s.type(kEscape);
  ASSERT_TRUE(s.waitFor(fullMenu(), kDefaultTimeout, "answer erased"));
  s.type("m\r\r");
  ASSERT_TRUE(s.waitFor(chartShown(), kDefaultTimeout, "chart"));
  const std::vector<std::string> chart = rowsOf(s);
  for (int i = 0; i < 200; ++i) {
    s.kill(SIGWINCH);
    std::this_thread::sleep_for(1ms);
  }
  ASSERT_TRUE(s.waitFor([&chart](const PtySession& p) { return rowsOf(p) == chart; },
                        2 * kDefaultTimeout, "the chart after the flood"));
  s.type(" ");
  ASSERT_TRUE(s.waitFor(fullMenu(), kDefaultTimeout, "menu"));
  s.type("q\r");
  EXPECT_EQ(s.waitExit(), exitedWith(0));
  EXPECT_TRUE(handedBack(s));
}

TEST(CitizenOutput, ASignalEndsItEvenWhileTheTerminalTakesNoOutput) {
  for (int signal : {SIGTERM, SIGSEGV}) {
    SCOPED_TRACE(::strsignal(signal));
    TempDir dir;
    PtySession s(inDirectory(dir));
    ASSERT_TRUE(s.waitFor(fullMenu(), kDefaultTimeout, "menu"));
    s.holdOutput(true);
    s.type("a");  // its echo blocks
    std::this_thread::sleep_for(100ms);
    const auto before = std::chrono::steady_clock::now();
    s.kill(signal);
    EXPECT_EQ(s.waitExit(), killedBy(signal));
    EXPECT_LT(std::chrono::steady_clock::now() - before, 2s);
    EXPECT_TRUE(sameTermios(s.termiosAtStart(), s.termiosNow()));
  }
}

TEST(CitizenOutput, ASignalEndsItEvenWhileAPipeItWritesToIsFull) {
  // Output that is no terminal has no descriptor of the program's own: its wait for room is the
  // poll that reads the signals too. The pipe is filled before the program starts.
  TempDir dir;
  PtySession s(throughShell(dir, "exec > >(exec sleep 10); head -c 65536 /dev/zero"));
  ASSERT_TRUE(s.waitFor([](const PtySession& p) { return waitsToWrite(p.pid()); }, kDefaultTimeout,
                        "the program waiting for room in the pipe"));
  s.kill(SIGTERM);
  EXPECT_EQ(s.waitExit(), killedBy(SIGTERM));
  EXPECT_TRUE(sameTermios(s.termiosAtStart(), s.termiosNow()));
}

TEST(CitizenOutput, OutputToAPipeWithNoReaderDoesNotKillIt) {
  // stdout to a pipe whose reader has gone: writes fail with EPIPE instead of SIGPIPE; with nothing
  // to show on, the program ends as at end of input and hands the terminal back.
  TempDir dir;
  PtySession s(throughShell(dir, "exec > >(exec true); sleep 0.2"));
  EXPECT_EQ(s.waitExit(), exitedWith(0));
  EXPECT_TRUE(sameTermios(s.termiosAtStart(), s.termiosNow()));
  EXPECT_EQ(s.stderrText(), "");
}

TEST(CitizenOutput, AReportToAPipeWithNoReaderDoesNotKillIt) {
  // The report goes to stderr after the terminal is handed back; its reader has gone.
  TempDir dir;
  // A log that cannot be opened.
  ::mkdir(dir.file("training.log").c_str(), 0755);
  PtySession s(throughShell(dir, "exec 2> >(exec true); sleep 0.2"));
  ASSERT_TRUE(s.waitFor(fullMenu(), kDefaultTimeout, "menu"));
  s.typeLine("e");
  EXPECT_EQ(s.waitExit(), exitedWith(kStatusRunTimeError));
  EXPECT_TRUE(handedBack(s));
}

TEST(CitizenOutput, ClosedStandardStreamsNeitherSpinNorReachTheLog) {
  {
    // No stdin at all: nothing to read, so it ends at once.
    TempDir dir;
    PtySession s(throughShell(dir, "exec 0<&-"));
    EXPECT_EQ(s.waitExit(), exitedWith(0));
  }
  {
    // No stderr: the log must not take its place, or a report would land in it.
    TempDir dir;
    const std::string log = prefilledLog();
    dir.writeFile("training.log", log);
    PtySession s(throughShell(dir, "exec 2>&-"));
    ASSERT_TRUE(s.waitFor(fullMenu(), kDefaultTimeout, "menu"));
    s.type(entryKeys("1/-9", 1, 2, 3, 4));  // day -9: refused at the write
    EXPECT_EQ(s.waitExit(), exitedWith(kStatusRunTimeError));
    EXPECT_EQ(dir.readFile("training.log"), log);
    EXPECT_TRUE(handedBack(s));
  }
}

TEST(CitizenOutput, AnInputThatIsNoDescriptorEndsInsteadOfSpinning) {
  // The program itself opens /dev/null on a closed stdin; the terminal layer still must not spin
  // on a descriptor that poll calls invalid. In a child, so that a spin can be stopped.
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    const int output = ::open("/dev/null", O_WRONLY);
    Terminal terminal(1000, output);  // no descriptor 1000 is open
    if (!terminal.start()) ::_exit(2);
    std::deque<KeyPress> queue;
    const ConsoleIo io = terminal.io();
    const ConsoleIo::FetchResult result = io.fetchKeys(io.context, queue, true);
    terminal.restore();
    ::_exit(result.outcome == ConsoleIo::Fetch::EndOfInput ? 0 : 1);
  }
  int raw = 0;
  pid_t got = 0;
  for (int tick = 0; tick < 200 && got == 0; ++tick) {
    std::this_thread::sleep_for(10ms);
    got = ::waitpid(child, &raw, WNOHANG);
  }
  if (got == 0) {
    ::kill(child, SIGKILL);
    ::waitpid(child, &raw, 0);
    FAIL() << "a wait for keys on an invalid descriptor never returned";
  }
  EXPECT_TRUE(WIFEXITED(raw) && WEXITSTATUS(raw) == 0) << "not the end of input";
}

// ---------------------------------------------------------------------------------------------
// The log's data.

TEST(CitizenData, ACompletedEntrySurvivesKillNineAndAnUnfinishedOneLeavesNoTrace) {
  TempDir dir;
  const std::string log = prefilledLog();
  dir.writeFile("training.log", log);
  {
    PtySession s(inDirectory(dir));
    ASSERT_TRUE(s.waitFor(fullMenu(), kDefaultTimeout, "menu"));
    s.type(entryKeys("1/5", 12, 95, 7, 151));
    // The list comes back only after the record was written and synced.
    ASSERT_TRUE(s.waitFor(
        [](const PtySession& p) {
          auto at = p.findText(kFunctionsHeading);
          return at && at->first > 11 && p.screenContains(kMenuPrompt);
        },
        kDefaultTimeout, "the list below the dialogue"));
    s.kill(SIGKILL);
    EXPECT_EQ(s.waitExit(), killedBy(SIGKILL));
  }
  const std::optional<std::string> written = dir.readFile("training.log");
  EXPECT_TRUE(logIs(written, withDiaryEntry(log, 5, {12, 151, 95, 7})));
  {
    // Killed before the last answer: the file as it was, byte for byte.
    PtySession s(inDirectory(dir));
    ASSERT_TRUE(s.waitFor(fullMenu(), kDefaultTimeout, "menu"));
    s.type("e\r1/6\r1\r2\r3\r150");
    ASSERT_TRUE(s.waitForText("What did you weigh? 150"));
    s.kill(SIGKILL);
    EXPECT_EQ(s.waitExit(), killedBy(SIGKILL));
  }
  EXPECT_EQ(dir.readFile("training.log"), written);
}

TEST(CitizenData, TwoProgramsWritingDifferentDaysOfOneLogKeepBothRecords) {
  TempDir dir;  // no log yet: both programs find it missing and create it
  PtySession a(inDirectory(dir));
  PtySession b(inDirectory(dir));
  ASSERT_TRUE(a.waitFor(fullMenu(), kDefaultTimeout, "menu a"));
  ASSERT_TRUE(b.waitFor(fullMenu(), kDefaultTimeout, "menu b"));
  const std::string answersA[] = {"e", "2/1", "3", "25", "6", "160"};
  const std::string answersB[] = {"e", "2/3", "9", "70", "8", "158"};
  for (int i = 0; i < 6; ++i) {
    a.typeLine(answersA[i]);
    ASSERT_TRUE(a.settle());
    b.typeLine(answersB[i]);
    ASSERT_TRUE(b.settle());
  }
  for (PtySession* s : {&a, &b}) {
    ASSERT_TRUE(
        s->waitFor([](const PtySession& p) { return p.findText(kFunctionsHeading).has_value(); },
                   kDefaultTimeout, "list after the entry"));
    s->typeLine("q");
    EXPECT_EQ(s->waitExit(), exitedWith(0));
  }
  std::string expected = withDiaryEntry("", 32, {3, 160, 25, 6});
  expected = withDiaryEntry(expected, 34, {9, 158, 70, 8});
  EXPECT_TRUE(logIs(dir.readFile("training.log"), expected));
}

TEST(CitizenData, AFailureInAnyDialogueLeavesEveryRecordIntact) {
  const ExitStatus runTimeError = exitedWith(kStatusRunTimeError);
  struct Case {
    const char* name;
    std::string preparation;  // a shell command before the program; empty: none
    std::string keys;         // typed at the first prompt
    std::string awaited;      // on the screen before the fault
    std::function<void(PtySession&)> fault;
    ExitStatus expected;
    bool hangUp = false;  // exit status 0 is as good: see endedByHangUp
  };
  auto nothing = [](PtySession&) {};
  auto send = [](int signal) { return [signal](PtySession& s) { s.kill(signal); }; };
  const std::string beforeWeight = "e\r1/5\r1\r2\r3\r";
  const Case cases[] = {
      {"a measure out of range", "", "e\r1/5\r40000\r", "", nothing, runTimeError},
      {"a date before January 1st", "", entryKeys("1/-9", 1, 2, 3, 4), "", nothing, runTimeError},
      {"a write beyond the file size limit", "ulimit -f 2", entryKeys("3/1", 1, 2, 3, 4), "",
       nothing, runTimeError},
      {"the break key in an answer", "", beforeWeight + "15", "weigh? 15",
       [](PtySession& s) { s.type(kCtrlC); }, exitedWith(0)},
      {"SIGTERM in an answer", "", beforeWeight, "weigh? ", send(SIGTERM), killedBy(SIGTERM)},
      {"a hang-up in an answer", "", beforeWeight, "weigh? ", [](PtySession& s) { s.hangUp(); },
       killedBy(SIGHUP), true},
      {"kill -9 in an answer", "", beforeWeight + "15", "weigh? 15", send(SIGKILL),
       killedBy(SIGKILL)},
      {"a crash in an answer", "", beforeWeight, "weigh? ", send(SIGSEGV), killedBy(SIGSEGV)},
      {"the break key at the chart", "", "m\r1/12\r", std::string(kChartAxis),
       [](PtySession& s) {
         s.type(kCtrlC);
         s.type(" ");
       },
       exitedWith(0)},
      {"SIGTERM at the chart", "", "t\r1/12\r", std::string(kChartAxis), send(SIGTERM),
       killedBy(SIGTERM)},
  };
  const std::string log = prefilledLog();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    dir.writeFile("training.log", log);
    PtySession s(c.preparation.empty() ? inDirectory(dir) : throughShell(dir, c.preparation));
    ASSERT_TRUE(s.waitFor(fullMenu(), kDefaultTimeout, "menu"));
    s.type(c.keys);
    if (!c.awaited.empty()) {
      ASSERT_TRUE(s.waitForText(c.awaited));
    }
    c.fault(s);
    const ExitStatus status = s.waitExit();
    if (c.hangUp) {
      EXPECT_PRED1(endedByHangUp, status);
    } else {
      EXPECT_EQ(status, c.expected);
    }
    EXPECT_EQ(dir.readFile("training.log"), log);
  }
  {
    // Input that ends in the middle of an entry.
    TempDir dir;
    dir.writeFile("training.log", log);
    StartOptions options = inDirectory(dir);
    options.stdinText = beforeWeight + "15";
    PtySession s(options);
    EXPECT_EQ(s.waitExit(), exitedWith(0));
    EXPECT_EQ(dir.readFile("training.log"), log);
  }
}

// ---------------------------------------------------------------------------------------------
// Resources.

TEST(CitizenResources, WaitingAtAPromptOrAtTheChartCostsNoCpuTime) {
  TempDir dir;
  PtySession prompt(inDirectory(dir));
  PtySession chart(inDirectory(dir));
  ASSERT_TRUE(prompt.waitFor(fullMenu(), kDefaultTimeout, "menu"));
  // A lone Esc on the way: its short wait must end.
  prompt.type("ab");
  ASSERT_TRUE(prompt.waitFor(fullMenu("ab"), kDefaultTimeout, "typed"));
  prompt.type(kEscape);
  ASSERT_TRUE(prompt.waitFor(fullMenu(), kDefaultTimeout, "answer erased"));
  prompt.type("cd");
  ASSERT_TRUE(prompt.waitFor(fullMenu("cd"), kDefaultTimeout, "typed"));
  ASSERT_TRUE(chart.waitFor(fullMenu(), kDefaultTimeout, "menu"));
  chart.type("m\r\r");
  ASSERT_TRUE(chart.waitFor(chartShown(), kDefaultTimeout, "chart"));
  std::this_thread::sleep_for(200ms);  // let the start-up's own work finish
  const auto promptBefore = prompt.usage();
  const auto chartBefore = chart.usage();
  ASSERT_TRUE(promptBefore && chartBefore);
  std::this_thread::sleep_for(1s);
  const auto promptAfter = prompt.usage();
  const auto chartAfter = chart.usage();
  ASSERT_TRUE(promptAfter && chartAfter);
  // Read from the scheduler to the nanosecond, one second shows what ten seconds of clock ticks
  // did: a program asleep until a key comes is not given the processor at all, where one that
  // polls, however rarely, is at each look, and a busy one runs the whole second.
  for (const auto& [before, after] :
       {std::pair(*promptBefore, *promptAfter), std::pair(*chartBefore, *chartAfter)}) {
    EXPECT_LE(after.timesScheduled - before.timesScheduled, 1u);
    EXPECT_LT(after.runNanoseconds - before.runNanoseconds, 1'000'000u);
  }
  prompt.type(kCtrlC);
  chart.type(kCtrlC);
  chart.type(" ");
  EXPECT_EQ(prompt.waitExit(), exitedWith(0));
  EXPECT_EQ(chart.waitExit(), exitedWith(0));
}

TEST(CitizenResources, AThousandMenuCyclesRunInConstantMemory) {
  TempDir dir;
  PtySession s(inDirectory(dir));
  ASSERT_TRUE(s.waitFor(fullMenu(), kDefaultTimeout, "menu"));
  // One cycle: an entry, the list below it, a chart of that day, the key that ends the chart and
  // the full menu again; each screen is waited for, so that every one of them is drawn.
  const char* charts[] = {"m", "t", "w", "h"};
  constexpr int kCycles = 1000;
  constexpr int kWarmUp = 100;
  auto listAfterEntry = [](const PtySession& p) {
    auto at = p.findText(kFunctionsHeading);
    return at && at->first > 11 && menuPrompt(p.cursor().first)(p);
  };
  std::string log;
  long rssAfterWarmUp = 0;
  for (int cycle = 0; cycle < kCycles; ++cycle) {
    SCOPED_TRACE("cycle " + std::to_string(cycle));
    const int day = cycle % 365 + 1;
    const int month = (day - 1) / 28 % 12 + 1;
    const int dayOfMonth = (day - 1) % 28 + 1;
    const std::string date = std::to_string(month) + "/" + std::to_string(dayOfMonth);
    const int miles = cycle % 60, time = cycle % 180, feel = cycle % 10, weight = 150 + cycle % 20;
    s.type(entryKeys(date, miles, time, feel, weight));
    ASSERT_TRUE(s.waitFor(listAfterEntry, kDefaultTimeout, "list after the entry"));
    s.typeLine(std::string(charts[cycle % 4]));
    s.typeLine(date);
    ASSERT_TRUE(s.waitFor(chartShown(), kDefaultTimeout, "chart"));
    s.type(" ");
    ASSERT_TRUE(s.waitFor(fullMenu(), kDefaultTimeout, "menu"));
    constexpr int kDaysBefore[] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};
    log = withDiaryEntry(log, kDaysBefore[month - 1] + dayOfMonth, {miles, weight, time, feel});
    if (cycle + 1 == kWarmUp) {
      const auto usage = s.usage();
      ASSERT_TRUE(usage);
      rssAfterWarmUp = usage->rssKb;
    }
  }
  const auto usage = s.usage();
  ASSERT_TRUE(usage);
  quitCleanly(s);
  EXPECT_TRUE(logIs(dir.readFile("training.log"), log)) << "every entry was written";
  RecordProperty("VmRSSkBAfterWarmUp", std::to_string(rssAfterWarmUp));
  RecordProperty("VmRSSkBAtTheEnd", std::to_string(usage->rssKb));
  // A few pages of growth are the allocator's own; anything kept per screen or per dialogue,
  // nine hundred times over, is more. Under a sanitizer or a wrapper the resident set is theirs
  // (AddressSanitizer keeps freed memory in quarantine): there their leak check at the exit
  // speaks instead, on stderr.
  if (!residentSetIsTheProgramsOwn()) return;
  EXPECT_LT(usage->rssKb - rssAfterWarmUp, 256)
      << "VmRSS " << rssAfterWarmUp << " kB after " << kWarmUp << " cycles, " << usage->rssKb
      << " kB after " << kCycles;
}

}  // namespace
}  // namespace pk::test
