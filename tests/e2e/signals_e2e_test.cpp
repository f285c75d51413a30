// Signals through the real program in a pseudo-terminal: every signal whose default ends a process
// hands the terminal back before the program dies of it, and no key is lost or left waiting across
// a suspend. The races of a suspend are held open at their point by the held copy of the program
// (tests/held), so each of these tests fails every time on a program that has the race.
#include <gtest/gtest.h>
#include <signal.h>
#include <string.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/held_point.hpp"
#include "tests/support/log_bytes.hpp"
#include "tests/support/program_screen.hpp"
#include "tests/support/pty_session.hpp"
#include "tests/support/temp_dir.hpp"

namespace pk::test {
namespace {

// ---------------------------------------------------------------------------------------------
// Signals that end the program.

TEST(SignalsEnd, EverySignalThatEndsTheProgramHandsTheTerminalBackFirst) {
  // SIGTERM, SIGHUP, SIGQUIT and the crash signals have tests of their own (citizen_e2e_test.cpp);
  // SIGPIPE and SIGXFSZ are blocked, so that they come as failed writes.
  std::vector<int> signals = {SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM,
                              SIGPROF, SIGIO,   SIGPWR,  SIGXCPU};
  for (int offset : {0, 1, 15})
    signals.push_back(SIGRTMIN + offset);
  signals.push_back(SIGRTMAX - 1);
  // valgrind keeps the last real-time signal for itself, does not die of a SIGSTKFLT, and takes
  // a SIGSYS or SIGTRAP that another process sends for a fault of its own, which it dies of at
  // once even where the program has it blocked.
  const char* wrapper = ::getenv(kWrapperVariable);
  if (wrapper == nullptr || *wrapper == '\0') {
    for (int signal : {SIGSTKFLT, SIGRTMAX, SIGSYS, SIGTRAP})
      signals.push_back(signal);
  }
  for (int signal : signals) {
    SCOPED_TRACE(std::to_string(signal) + " " + ::strsignal(signal));
    EXPECT_EQ(signalAtTheMenu(signal), "");
  }
}

// A signal that comes on the way out, once the handlers are taken away and the terminal is
// handed back, still ends the program with that signal: held at that point, the signal arrives
// there.
TEST(SignalsEnd, ASignalOnTheWayOutStillEndsTheProgram) {
  for (int signal : {SIGTERM, SIGUSR1, SIGINT}) {
    SCOPED_TRACE(::strsignal(signal));
    TempDir dir;
    HeldPoint held("signals-held", 1);
    StartOptions options = inDirectory(dir);
    options.program = PACEKEEPER_HELD_BINARY;
    for (std::string variable : held.env())
      options.env.push_back(variable);
    PtySession s(options);
    ASSERT_TRUE(s.waitFor(fullMenu(), kDefaultTimeout, "menu"));
    s.typeLine("q");
    ASSERT_TRUE(held.waitHeld(s));
    s.kill(signal);
    held.release();
    EXPECT_EQ(s.waitExit(), killedBy(signal));
    EXPECT_TRUE(handedBack(s));
  }
}

// ---------------------------------------------------------------------------------------------
// Keys across a suspend. The program runs as a shell's job, so that a stop it raises itself is
// carried out (and valgrind, which does not carry it out, leaves these out).

StartOptions asJob(const TempDir& dir, const HeldPoint* held = nullptr) {
  StartOptions options = inDirectory(dir);
  options.asJob = true;
  if (held != nullptr) {
    options.program = PACEKEEPER_HELD_BINARY;
    for (std::string variable : held->env())
      options.env.push_back(variable);
  }
  return options;
}

// The entry dialogue up to its last question, the weight, with `typed` answered so far.
::testing::AssertionResult atTheWeight(PtySession& s, std::string_view typed) {
  if (auto menu = s.waitFor(fullMenu(), kDefaultTimeout, "menu"); !menu) return menu;
  if (auto asked = answerDialogue(s, "e", {"3/1", "5", "40", "7"}); !asked) return asked;
  if (auto last = s.waitFor(atQuestion(4), kDefaultTimeout, "weight question"); !last) return last;
  s.type(typed);
  return s.waitForText(std::string(kQuestions[4]) + "? " + std::string(typed));
}

// The program (the session's own, or the only child of the shell that runs it) waits to write to
// the terminal, which holdOutput makes it, with every key typed so far read: a key typed now
// waits unread until the write is let go.
::testing::AssertionResult heldWriting(PtySession& s, bool childOfTheShell = false) {
  return s.waitFor(
      [childOfTheShell](const PtySession& p) {
        std::string pid = std::to_string(p.pid());
        if (childOfTheShell) {
          std::ifstream children("/proc/" + pid + "/task/" + pid + "/children");
          if (!(children >> pid)) return false;
        }
        return waitsToWrite(std::stoi(pid)) && p.inputQueued() == 0;
      },
      kDefaultTimeout, "the program held in its write with its keys read");
}

// The entry finished and the program quit: day 60 (3/1) holds the entry with `weight`.
void expectEntryWithWeight(PtySession& s, const TempDir& dir, int weight) {
  ASSERT_TRUE(s.waitFor(menuPrompt(22), kDefaultTimeout, "menu after the entry"));
  quitCleanly(s);
  const std::optional<std::string> log = dir.readFile(kLogName);
  ASSERT_TRUE(log);
  EXPECT_EQ(fieldsOf(*log, 60), (LogFields{5, weight, 40, 7}));
}

TEST(SuspendKeys, KeysTypedAheadOfCtrlZAreReadOnceContinued) {
  TempDir dir;
  PtySession s(asJob(dir));
  ASSERT_TRUE(atTheWeight(s, "1"));
  // The terminal takes no output: the program reads the next key and is held writing its echo,
  // so the key after it is still waiting unread when Ctrl-Z comes.
  s.holdOutput(true);
  s.type("5");
  ASSERT_TRUE(heldWriting(s));
  s.type("8");
  s.type(kCtrlZ);
  s.holdOutput(false);
  ASSERT_TRUE(s.waitFor(stateIs('T'), kDefaultTimeout, "suspended"));
  s.kill(SIGCONT);
  ASSERT_TRUE(s.waitForText(std::string(kQuestions[4]) + "? 158"));
  s.type(kEnter);
  expectEntryWithWeight(s, dir, 158);
}

TEST(SuspendKeys, AnEnterTypedWhileSuspendedIsActedOnThoughANewSuspendComesAsItContinues) {
  // Held where it takes its raw settings back after the first suspend (the second time it takes
  // them); the new SIGTSTP arrives there, with the Enter typed while it was stopped still unread.
  TempDir dir;
  HeldPoint held("raw-settings", 2);
  PtySession s(asJob(dir, &held));
  ASSERT_TRUE(atTheWeight(s, "2"));
  ASSERT_TRUE(stopJob(s, Stop::kSigtstp));
  s.type("37");
  s.type(kEnter);
  s.kill(SIGCONT);
  ASSERT_TRUE(held.waitHeld(s));
  s.kill(SIGTSTP);
  held.release();
  ASSERT_TRUE(s.waitFor(stateIs('T'), kDefaultTimeout, "suspended again"));
  s.kill(SIGCONT);
  expectEntryWithWeight(s, dir, 237);
}

TEST(SuspendKeys, ASignalThatComesAsTheSuspendHandlerIsTakenBackIsActedOn) {
  // Held just after the program takes its SIGTSTP handler back on being continued (the second
  // time it installs it): a signal there is recorded by that handler and must not be dropped.
  struct Case {
    const char* name;
    int signal;
  } cases[] = {{"a new suspend", SIGTSTP}, {"the break key", SIGINT}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    HeldPoint held("suspend-handler", 2);
    PtySession s(asJob(dir, &held));
    ASSERT_TRUE(atTheWeight(s, "2"));
    ASSERT_TRUE(stopJob(s, Stop::kSigtstp));
    s.kill(SIGCONT);
    ASSERT_TRUE(held.waitHeld(s));
    s.kill(c.signal);
    held.release();
    if (c.signal == SIGINT) {
      expectCleanExit(s);
      EXPECT_EQ(dir.readFile(kLogName), "") << "the break key ends the entry unwritten";
      continue;
    }
    ASSERT_TRUE(s.waitFor(stateIs('T'), kDefaultTimeout, "suspended again"));
    s.kill(SIGCONT);
    ASSERT_TRUE(s.waitForText(std::string(kQuestions[4]) + "? 2"));
    s.typeLine("4");
    expectEntryWithWeight(s, dir, 24);
  }
}

TEST(SuspendKeys, KeysTypedAheadOfTheBreakKeyNeverReachTheShell) {
  // The keys still unread when the break key ends the program are discarded with those it had
  // read: the shell that ran it, reading on once it has ended, finds none of them.
  TempDir dir;
  StartOptions options = inDirectory(dir);
  options.program = "/bin/bash";
  options.args = {"-c", "\"$0\"; read -r -t 1 -n 2 keys; echo \"left: [$keys]\"",
                  PACEKEEPER_BINARY};
  PtySession s(options);
  ASSERT_TRUE(atTheWeight(s, "1"));
  s.holdOutput(true);
  s.type("5");
  ASSERT_TRUE(heldWriting(s, true));
  s.type("ls\r");
  s.type(kCtrlC);
  s.holdOutput(false);
  EXPECT_EQ(s.waitExit(), exitedWith(0));
  EXPECT_TRUE(s.screenContains("left: []")) << s.dump();
  EXPECT_EQ(dir.readFile(kLogName), "");
}

}  // namespace
}  // namespace pk::test
