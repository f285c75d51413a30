// Signal handling for the terminal. The signals the program acts on are blocked and read through
// a signalfd where the program waits (for keys, for the terminal to take output), so a start-up
// sets no handler for them (a wait for another program's lock lets them through for its length
// alone, and hands them back blocked, see addEndingSignals): each is recorded as it is read, and
// one whose default ends the process ends it through the end procedure. Only the crash signals that
// the program's own code can raise have handlers: they put the terminal back with
// async-signal-safe calls and die as they would have.
#pragma once

#include <signal.h>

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

// Blocks the signals the program acts on, opens their signalfd and installs the crash handlers.
// Before dying of a crash signal, a handler writes `restoreBytes` to `outputFd` and sets
// `savedTermios` (may be null) on `inputFd`; both must outlive the handlers. False, with nothing
// changed and errno saying why, when the signalfd cannot be had (too few descriptors, for one).
[[nodiscard]] bool installSignalHandlers(int outputFd, std::string_view restoreBytes, int inputFd,
                                         const struct termios* savedTermios);
// Where a crash handler writes the restore bytes from now on (a descriptor of the same terminal).
void setCrashOutput(int outputFd);
// Leaves nothing for the crash handlers to restore. The signals stay blocked, so one that comes
// from here on waits for the way out (heldEndingSignal), and SIGPIPE and SIGXFSZ stay blocked too:
// a write they would have stopped fails instead, also a report written on the very way out.
void removeSignalHandlers();

// Puts the terminal back at once as a crash handler does, with async-signal-safe calls and nothing
// allocated: for a way out on which nothing else can run (no memory left). The restore bytes are
// written only when `leaveFullScreen`: leaving a full screen never entered would move the cursor.
// Does nothing when the handlers are not installed.
void restoreTerminalNow(bool leaveFullScreen);

// The signalfd, for poll: readable when a signal waits to be read; -1 when not installed.
int signalWakeFd();
// Reads what the signalfd holds and records it, for takeSignalEvents; for a wait that is not the
// key loop's. True when the break key or a terminating signal has been recorded.
bool readSignalsForAWait();
// Adds the signals that end a wait that keys do not end (another program's lock on a record): the
// break key's and every read signal whose default ends the process. Such a wait lets them through
// for its length alone and hands each back, blocked, for readSignalsForAWait.
void addEndingSignals(sigset_t* set);
// Whether a signal was recorded and not yet taken: the key loop then acts on it before it polls.
bool signalEventsWaiting();
// Reads the signalfd and returns what arrived since the last call.
SignalEvents takeSignalEvents();
// The terminating signal read since the handlers were installed, 0 if none; it stays set, also
// once the handlers are removed, so that the process can still die of it.
int terminationSignal();

// A signal that came but was not read, whose default ends the process (the break key's among
// them), 0 if none.
int heldEndingSignal();
// Dies of the signal by its default action, blocked or not.
void dieOfSignal(int signo);

// Stops the process the way SIGTSTP would have without the program; returns once continued, with
// the SIGCONT that continued it taken and every other signal still recorded.
void suspendSelf();

}  // namespace pk
