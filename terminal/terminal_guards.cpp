// The terminal's guards: each undoes exactly the change it made.
#include "terminal/terminal_guards.hpp"

#include "terminal/signals.hpp"

#include <cerrno>

namespace pk {

bool getTermios(int fd, struct termios& settings) {
  int result;
  do {
    result = tcgetattr(fd, &settings);
  } while (result != 0 && errno == EINTR);
  return result == 0;
}

bool setTermios(int fd, const struct termios& settings) {
  int result;
  do {
    result = tcsetattr(fd, TCSANOW, &settings);
  } while (result != 0 && errno == EINTR);
  return result == 0;
}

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
  // Nothing more can be done when the terminal refuses its own settings back.
  if (taken_) {
    [[maybe_unused]] const bool ignored = setTermios(fd_, saved_);
  }
}

void RawMode::takeAgain() {
  // TCSANOW, not TCSAFLUSH: keys typed before stay queued.
  if (setTermios(fd_, raw_)) taken_ = true;
}

FullScreen::FullScreen(std::string& frame, std::string_view enter, std::string_view leave,
                       Send send, void* context)
    : leave_(leave), send_(send), context_(context) {
  frame += enter;
}

FullScreen::~FullScreen() {
  if (send_ != nullptr) send_(context_, leave_);
}

}  // namespace pk
