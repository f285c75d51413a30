// What the end-to-end tests share about the program itself: starting it in a directory, its menu
// and questions as the screen shows them, one day entered through its own dialogue, today's day
// number, a job stopped, and the terminal handed back on the way out.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "tests/support/pty_session.hpp"
#include "tests/support/temp_dir.hpp"

namespace pk::test {

using ScreenCheck = std::function<bool(const PtySession&)>;

inline constexpr std::string_view kTitle = "PACEKEEPERLEDGER PROGRAM";
inline constexpr std::string_view kFunctionsHeading = "Available program functions:";
inline constexpr std::string_view kFunctions[] = {
    "E - Enter data",
    "Q - Quit the program",
    "M - three week history plot of miles",
    "W - three week history plot of weight",
    "T - three week history plot of time",
    "H - three week history plot of subjective health",
};
inline constexpr std::string_view kMenuPrompt = "Type first letter of desired function.  ";
inline constexpr std::string_view kChartAxis = "JULIAN DAY";
inline constexpr std::string_view kQuestions[] = {
    "What is the date for the data (def=today)", "How many miles", "How long did it take",
    "How did it feel (scale of 1-10)", "What did you weigh"};

// What a process of the program waits in, read from /proc: for the terminal to take its output
// (a write, or a poll for room in it), or for another program's lock (the kernel's wait for it).
bool waitsToWrite(int pid);
bool waitsForALock(int pid);
// waitsForALock for a process that no screen announces (pklog): looked at every few milliseconds
// until it holds or `timeout` has passed.
bool waitsForALockWithin(int pid, Millis timeout);
// The process sleeps through a second, as a wait that nothing polls does: read from the scheduler
// (/proc/PID/schedstat), it was given the processor at most twice. A poll, however rare, shows as
// many times as it looked.
::testing::AssertionResult sleepsThroughASecond(int pid);

// A row's text as the screen holds it: 80 columns, blanks after the text.
std::string padded(std::string text);
std::string trimmed(std::string text);
// The program's 80 columns of the row hold `text` and blanks after it; on a wider terminal the
// columns beyond are not its own.
bool rowShows(const PtySession& s, int row, std::string_view text);

// The program, started in the given directory (where its training.log lives).
StartOptions inDirectory(const TempDir& dir);
StartOptions inDirectory(const std::string& workDir);
// The program started in the directory by bash after `preparation` (none when empty), a command
// that limits it or redirects its streams; `exec "$0"` then keeps its pid and exit status the
// program's own. A `launcher`, a command the program's path follows (setpriv and its options, to
// run it as another user), comes between exec and the path, which is then that of a copy another
// user can reach (tests/support/other_user.hpp).
StartOptions throughShell(const TempDir& dir, const std::string& preparation,
                          const std::string& launcher = "");
StartOptions throughShell(const std::string& workDir, const std::string& preparation,
                          const std::string& launcher = "");

// The menu prompt on `row` with `typed` after it and nothing else on the row, on the alternate
// screen, the cursor visible just behind it.
ScreenCheck menuPrompt(int row, std::string_view typed = "");
// The whole first screen: title on row 8, the heading of the list on row 11, the six functions on
// rows 13 to 18 and the prompt on row 20, with `typed` after it.
ScreenCheck fullMenu(std::string_view typed = "");
// A chart on the screen: its axis caption shown, the cursor hidden, on the alternate screen.
ScreenCheck chartShown();
// The program's state letter in /proc: 'T' stopped, 'S' sleeping...
ScreenCheck stateIs(char state);
// Question i (0 the date) on its row, 2, 4, ..., 10, waiting for its answer after "? ".
ScreenCheck atQuestion(int i);

// From the menu prompt: the letter, then each answer once its question is asked. Stops after the
// answers given, so a dialogue cut short can be checked where it stands.
::testing::AssertionResult answerDialogue(PtySession& s, std::string_view letter,
                                          const std::vector<std::string>& answers);
// A whole entry from the full menu, ending at the menu prompt that follows the function list.
::testing::AssertionResult enterDay(PtySession& s, const std::vector<std::string>& answers,
                                    std::string_view letter = "E");

// Today's day number as the program computes it: the local date as mm-dd-yyyy.
int todayDayNumber();

// Every cell black behind and every character on it green: the colours of the menu, the dialogues
// and the chart. A failure names the first cell that differs.
::testing::AssertionResult greenOnBlack(const PtySession& s);

// The ways a job is stopped: Ctrl-Z typed and SIGTSTP sent from elsewhere, which the program sees
// and hands the terminal back for, and SIGSTOP, which it cannot see: a shell then puts back its
// own settings meanwhile, as this plays.
enum class Stop { kCtrlZ, kSigtstp, kSigstop };
// The program, started as a job, stopped that way: it is stopped and, for a stop it sees, the
// terminal handed back. SIGCONT continues it.
::testing::AssertionResult stopJob(PtySession& s, Stop way);

// The user's terminal as it was before the program started: main screen, cursor shown, the
// settings it had.
::testing::AssertionResult handedBack(const PtySession& s);
// The program ends with exit status 0, nothing on standard error, the terminal handed back.
void expectCleanExit(PtySession& s);
// "q" at the prompt, then a clean exit.
void quitCleanly(PtySession& s);
// The program at its menu with keys typed and the terminal raw, then sent `signal`: expects it to
// die of that signal with the terminal handed back, and returns what it wrote on standard error.
std::string signalAtTheMenu(int signal);

// The program at its full menu, in a directory of its own.
class ProgramAtMenu : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(session.waitFor(fullMenu(), kDefaultTimeout, "menu")); }
  TempDir dir;
  PtySession session{inDirectory(dir)};
};

}  // namespace pk::test
