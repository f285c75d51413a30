// Signal handling for the terminal: handlers only record what arrived (a flag per signal and a
// byte on a self-pipe that wakes the waiting loop); the loop acts on it, and a signal whose default
// ends the process ends it through the end procedure. Crash signals are the exception: they put
// the terminal back with async-signal-safe calls and die as they would have.
#pragma once

#include <string_view>

struct termios;

namespace pk {

struct SignalEvents {
  bool interrupt = false;  // the break key (it also sets stopRequest)
  bool suspend = false;    // SIGTSTP
  bool resumed = false;    // SIGCONT
  bool resized = false;    // SIGWINCH
  int terminate = 0;       // a signal that ends the program (SIGTERM, SIGUSR1...): the first
};

// Installs the handlers and the self-pipe. Before dying of a crash signal, a handler writes
// `restoreBytes` to `outputFd` and sets `savedTermios` (may be null) on `inputFd`; both must
// outlive the handlers. False, with nothing installed and errno saying why, when the pipe or a
// handler cannot be had (too few descriptors, for one).
[[nodiscard]] bool installSignalHandlers(int outputFd, std::string_view restoreBytes, int inputFd,
                                         const struct termios* savedTermios);
// Takes the handlers away: the signals they took are held from then on (the next install lets
// them through), SIGPIPE stays ignored (a report written to a stderr whose reader has gone must
// fail as a write, not kill the process at its very end), and the crash handlers stay: with
// nothing left to restore they only die of the signal.
void removeSignalHandlers();

// Puts the terminal back at once as a crash handler does, with async-signal-safe calls and nothing
// allocated: for a way out on which nothing else can run (no memory left). The restore bytes are
// written only when `leaveFullScreen`: leaving a full screen never entered would move the cursor.
// Does nothing when the handlers are not installed.
void restoreTerminalNow(bool leaveFullScreen);

// The read end of the self-pipe, for poll; -1 when not installed.
int signalWakeFd();
// Drains the self-pipe and returns what arrived since the last call.
SignalEvents takeSignalEvents();
// The terminating signal that arrived since the handlers were installed, 0 if none; it stays
// set, also once the handlers are removed, so that the process can still die of it.
int terminationSignal();

// A signal held since the handlers were taken away whose default ends the process, 0 if none.
int heldEndingSignal();
// Dies of the signal by its default action, held or not.
void dieOfSignal(int signo);

// Stops the process the way SIGTSTP would have without our handler; returns once continued,
// with the SIGCONT that continued it taken and every other signal still recorded.
void suspendSelf();

}  // namespace pk
