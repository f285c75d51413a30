// The changes the terminal layer makes to its terminal and its process, each one a guard: made
// when the guard is constructed, undone by its destructor. Held in the order they are made, they
// are undone in the reverse order on every way out, with no flag to keep by hand.
#pragma once

#include <termios.h>

#include <string>
#include <string_view>

namespace pk {

// tcgetattr and tcsetattr (TCSANOW), repeated when a signal interrupted them: in a background
// job the first change stops the program for SIGTTOU, and `fg` continues it with EINTR.
[[nodiscard]] bool getTermios(int fd, struct termios& settings);
[[nodiscard]] bool setTermios(int fd, const struct termios& settings);

// The blocked signals, their signalfd and the crash handlers (terminal/signals.hpp). Undone:
// nothing left for a crash handler to restore; the signals stay blocked for the way out to read.
class SignalHandlers {
 public:
  // `restoreBytes` and `savedTermios` are used by the crash handlers and must outlive the guard.
  SignalHandlers(int outputFd, std::string_view restoreBytes, int inputFd,
                 const struct termios* savedTermios);
  ~SignalHandlers();
  SignalHandlers(const SignalHandlers&) = delete;
  SignalHandlers& operator=(const SignalHandlers&) = delete;

  // False when they could not be installed (errno says why); then nothing was changed.
  [[nodiscard]] bool installed() const { return installed_; }

 private:
  bool installed_ = false;
};

// Input raw, with the signal keys kept: `raw` set on `fd`. Undone: `saved` set back.
class RawMode {
 public:
  RawMode(int fd, const struct termios& raw, const struct termios& saved);
  ~RawMode();
  RawMode(const RawMode&) = delete;
  RawMode& operator=(const RawMode&) = delete;

  // The raw settings once more, over whatever someone else set while the program was stopped.
  void takeAgain();

 private:
  int fd_;
  struct termios raw_;
  struct termios saved_;
  bool taken_ = false;
};

// The program's full-screen mode: `enter` goes out with the next frame, into `frame`. Undone:
// `leave` (which must outlive the guard), handed to `send`.
class FullScreen {
 public:
  using Send = void (*)(void* context, std::string_view bytes);
  FullScreen(std::string& frame, std::string_view enter, std::string_view leave, Send send,
             void* context);
  ~FullScreen();
  FullScreen(const FullScreen&) = delete;
  FullScreen& operator=(const FullScreen&) = delete;

  // The terminal left the mode by other hands (a shell while the program was stopped): there is
  // nothing left to undo.
  void forget() { send_ = nullptr; }

 private:
  std::string_view leave_;
  Send send_;
  void* context_;
};

}  // namespace pk
