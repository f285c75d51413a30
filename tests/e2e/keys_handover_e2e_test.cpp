// Keys and the terminal at each hand-over: a start without signal handling, a start in the
// background, Enter typed while the terminal is handed back, and the keys a terminal sends in one
// burst or split by a slow line (Alt+key, a cursor key, Ctrl-\).
#include <gtest/gtest.h>
#include <signal.h>
#include <termios.h>

#include <chrono>
#include <functional>
#include <string>
#include <string_view>
#include <thread>

#include "tests/support/log_bytes.hpp"
#include "tests/support/program_screen.hpp"
#include "tests/support/pty_session.hpp"
#include "tests/support/temp_dir.hpp"

namespace pk::test {
namespace {

using namespace std::chrono_literals;

// Once the program has read every byte typed so far, without waiting on the harness's own tick.
::testing::AssertionResult inputTaken(const PtySession& s) {
  for (int tick = 0; tick < 5000; ++tick) {
    if (s.inputQueued() == 0) return ::testing::AssertionSuccess();
    std::this_thread::sleep_for(1ms);
  }
  return ::testing::AssertionFailure() << "the program never read its input\n" << s.dump();
}

// ---------------------------------------------------------------------------------------------
// No signal handling, no terminal.

TEST(KeysHandover, WithoutSignalHandlersTheTerminalIsNotTaken) {
  // The signals' descriptor cannot be had: its call fails as it does with every descriptor taken.
  // (LeakSanitizer cannot run under strace: its leak check is left out there.)
  TempDir dir;
  PtySession s(throughShell(dir, "",
                            "env ASAN_OPTIONS=\"$ASAN_OPTIONS:detect_leaks=0\" strace -qq -o "
                            "/dev/null -e trace=signalfd4 -e inject=signalfd4:error=EMFILE"));
  EXPECT_EQ(s.waitExit(), exitedWith(1));
  EXPECT_EQ(s.stderrText(),
            "pacekeeper: cannot install the signal handlers: Too many open files\n");
  EXPECT_TRUE(handedBack(s));
  EXPECT_FALSE(dir.readFile("training.log")) << "the program did not run";
}

// ---------------------------------------------------------------------------------------------
// Started in the background: the first change of the terminal stops the program (SIGTTOU) and
// `fg` continues it in the middle of that change.

TEST(KeysHandover, StartedInTheBackgroundAndBroughtToTheForegroundTheScreenIsWhole) {
  TempDir dir;
  StartOptions options = inDirectory(dir);
  options.program = "/bin/bash";
  // A shell with job control (which it exercises on its standard error, so that is the terminal;
  // the program's own goes to the harness): the program as a background job, brought to the
  // foreground only once it has stopped at its first change of the terminal.
  options.args = {"-c",
                  "exec 3>&2 2>/dev/tty; set -m; \"$0\" 2>&3 & job=$!; state=; "
                  "until [ \"$state\" = T ]; do sleep 0.01; read -r _ _ state _ < /proc/$job/stat; "
                  "done; fg >/dev/null",
                  PACEKEEPER_BINARY};
  PtySession s(options);
  ASSERT_TRUE(s.waitFor(fullMenu(), kDefaultTimeout, "menu"));
  // Typed keys show where they belong, so the screen checked is the one after the resume.
  s.type("ab");
  ASSERT_TRUE(s.waitFor(fullMenu("ab"), kDefaultTimeout, "typed"));
  EXPECT_TRUE(isRaw(s.termiosNow()));
  s.type(kEscape);
  ASSERT_TRUE(s.waitFor(fullMenu(), kDefaultTimeout, "answer erased"));
  s.typeLine("q");
  EXPECT_EQ(s.waitExit(), exitedWith(0));
  EXPECT_TRUE(handedBack(s));
}

// ---------------------------------------------------------------------------------------------
// Enter typed while the terminal is handed back: the terminal's cooked settings turn it into a
// line feed, and it must still end the answer. Held at the hand-over: the program is stopped while
// the key arrives, every time.

// The date typed, the terminal handed over, Enter typed while it is cooked, the program continued:
// the date is answered and the whole entry lands on its own day.
void enterAcrossTheHandOver(Stop way) {
  TempDir dir;
  StartOptions options = inDirectory(dir);
  options.asJob = true;
  PtySession s(options);
  ASSERT_TRUE(s.waitFor(fullMenu(), kDefaultTimeout, "menu"));
  ASSERT_TRUE(answerDialogue(s, "e", {}));
  ASSERT_TRUE(s.waitFor(atQuestion(0), kDefaultTimeout, "date question"));
  s.type("1/25");
  ASSERT_TRUE(s.waitForText(std::string(kQuestions[0]) + "? 1/25"));
  // A stop the program cannot see has a shell put back its own settings meanwhile.
  ASSERT_TRUE(stopJob(s, way));
  EXPECT_FALSE(isRaw(s.termiosNow())) << "the terminal is cooked while the key arrives";
  s.type(kEnter);
  s.kill(SIGCONT);
  ASSERT_TRUE(s.waitFor(atQuestion(1), kDefaultTimeout, "the date answered"));
  for (std::string answer : {"5", "45", "7", "160"}) {
    s.typeLine(answer);
  }
  ASSERT_TRUE(s.waitFor(menuPrompt(22), kDefaultTimeout, "menu after the entry"));
  quitCleanly(s);
  EXPECT_TRUE(logIs(dir.readFile(kLogName), withDiaryEntry("", 25, {5, 160, 45, 7})));
}

// Suspended by the program itself (which valgrind does not carry out).
TEST(KeysHandover, EnterTypedWhileSuspendedEndsTheAnswer) {
  for (const auto& [name, way] :
       {std::pair{"Ctrl-Z", Stop::kCtrlZ}, std::pair{"SIGTSTP from elsewhere", Stop::kSigtstp}}) {
    SCOPED_TRACE(name);
    enterAcrossTheHandOver(way);
    if (HasFatalFailure()) return;
  }
}

TEST(KeysHandover, EnterTypedWhileStoppedEndsTheAnswer) {
  enterAcrossTheHandOver(Stop::kSigstop);
}

// ---------------------------------------------------------------------------------------------
// Ctrl-\ is an ordinary key: ignored in an answer, a key like any other at a chart. A SIGQUIT sent
// by kill still ends the program (citizen_e2e_test.cpp); Ctrl-C stays the break key.

TEST(KeysHandover, CtrlBackslashIsAnOrdinaryKey) {
  TempDir dir;
  PtySession s(inDirectory(dir));
  ASSERT_TRUE(s.waitFor(fullMenu(), kDefaultTimeout, "menu"));
  s.type("ab");
  s.type(kCtrlBackslash);
  s.type("c");
  ASSERT_TRUE(s.waitFor(fullMenu("abc"), kDefaultTimeout, "ignored in the answer"));
  s.type(kEscape);
  ASSERT_TRUE(s.waitFor(fullMenu(), kDefaultTimeout, "answer erased"));
  s.type("m\r3/1\r");
  ASSERT_TRUE(s.waitFor(chartShown(), kDefaultTimeout, "chart"));
  s.type(kCtrlBackslash);
  ASSERT_TRUE(s.waitFor(fullMenu(), kDefaultTimeout, "the chart ended by it"));
  quitCleanly(s);
}

// ---------------------------------------------------------------------------------------------
// The Esc wait. A terminal sends Alt+key as ESC and the key in one burst: one extended key,
// ignored in an answer, the one key that ends a chart. A cursor key split by a slow line is still
// one key; a lone Esc, and an Esc with a key only after the wait, stay Esc.

TEST(KeysHandover, AltKeysAreOneKeyIgnoredInAnAnswerAndEndingAChart) {
  TempDir dir;
  PtySession s(inDirectory(dir));
  ASSERT_TRUE(s.waitFor(fullMenu(), kDefaultTimeout, "menu"));
  s.type("abc");
  s.type("\x1bx");  // Alt-x, in one write
  s.type("d");
  ASSERT_TRUE(s.waitFor(fullMenu("abcd"), kDefaultTimeout, "Alt-x ignored"));
  s.type(kEscape);
  ASSERT_TRUE(s.waitFor(fullMenu(), kDefaultTimeout, "answer erased"));
  struct Case {
    const char* name;
    std::string_view keys;
  } cases[] = {{"Alt-q", "\x1bq"}, {"Alt-Enter", "\x1b\r"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    s.type("w\r2/10\r");
    ASSERT_TRUE(s.waitFor(chartShown(), kDefaultTimeout, "chart"));
    s.type(c.keys);
    // Back at the full menu with nothing typed: not the letter, not an empty answer.
    ASSERT_TRUE(s.waitFor(fullMenu(), kDefaultTimeout, "menu after the chart"));
    ASSERT_TRUE(s.settle());
    EXPECT_TRUE(fullMenu()(s)) << s.dump();
  }
  quitCleanly(s);
}

TEST(KeysHandover, ACursorKeySplitWithinTheEscWaitIsOneKey) {
  TempDir dir;
  PtySession s(inDirectory(dir));
  ASSERT_TRUE(s.waitFor(fullMenu(), kDefaultTimeout, "menu"));
  s.type("abc");
  ASSERT_TRUE(s.waitFor(fullMenu("abc"), kDefaultTimeout, "typed"));
  // Left arrow as ESC [ and, a few milliseconds after the program has read that, D.
  s.type("\x1b[");
  ASSERT_TRUE(inputTaken(s));
  std::this_thread::sleep_for(3ms);
  s.type("D");
  ASSERT_TRUE(s.waitFor(fullMenu("ab"), kDefaultTimeout, "one character erased"));
  ASSERT_TRUE(s.settle());
  EXPECT_TRUE(fullMenu("ab")(s)) << "and nothing else\n" << s.dump();
  // Esc, and a key only once its wait is over: Esc erases, the key is typed.
  s.type(kEscape);
  ASSERT_TRUE(s.waitFor(fullMenu(), kDefaultTimeout, "answer erased"));
  s.type("x");
  ASSERT_TRUE(s.waitFor(fullMenu("x"), kDefaultTimeout, "typed after the wait"));
  s.type(kEscape);
  ASSERT_TRUE(s.waitFor(fullMenu(), kDefaultTimeout, "answer erased"));
  quitCleanly(s);
}

}  // namespace
}  // namespace pk::test
