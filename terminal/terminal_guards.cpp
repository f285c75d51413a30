// The terminal's guards: each undoes exactly the change it made.
#include "terminal/terminal_guards.hpp"

#include "terminal/renderer.hpp"
#include "terminal/signals.hpp"

namespace pk {

SignalHandlers::SignalHandlers(int outputFd, std::string_view restoreBytes, int inputFd,
                               const struct termios* savedTermios)
    : installed_(installSignalHandlers(outputFd, restoreBytes, inputFd, savedTermios)) {}

SignalHandlers::~SignalHandlers() {
  if (installed_) removeSignalHandlers();
}

RawMode::RawMode(int fd, const struct termios& raw, const struct termios& saved)
    : fd_(fd), raw_(raw), saved_(saved) {
  takeAgain();
}

RawMode::~RawMode() {
  if (taken_) tcsetattr(fd_, TCSANOW, &saved_);
}

void RawMode::takeAgain() {
  // TCSANOW, not TCSAFLUSH: keys typed before stay queued.
  if (tcsetattr(fd_, TCSANOW, &raw_) == 0) taken_ = true;
}

FullScreen::FullScreen(std::string& frame, Send send, void* context)
    : send_(send), context_(context) {
  frame += kEnterFullScreen;
}

FullScreen::~FullScreen() {
  if (send_ != nullptr) send_(context_, kLeaveUnknownScreen);
}

}  // namespace pk
