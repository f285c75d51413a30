// The held copy's FIFOs and the waits on them.
#include "tests/support/held_point.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

namespace pk::test {

HeldPoint::HeldPoint(std::string_view point, int occurrence)
    : at_(std::string(point) + ":" + std::to_string(occurrence)) {
  if (::mkfifo(dir_.file("held").c_str(), 0600) != 0 ||
      ::mkfifo(dir_.file("go").c_str(), 0600) != 0) {
    throw std::runtime_error(std::string("mkfifo: ") + std::strerror(errno));
  }
  // Open before the program starts, so that its non-blocking open for writing finds a reader.
  heldFd_ = ::open(dir_.file("held").c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (heldFd_ < 0) throw std::runtime_error(std::string("open held: ") + std::strerror(errno));
}

HeldPoint::~HeldPoint() {
  if (heldFd_ >= 0) ::close(heldFd_);
}

std::vector<std::string> HeldPoint::env() const {
  return {"PK_HELD_AT=" + at_, "PK_HELD_DIR=" + dir_.path()};
}

::testing::AssertionResult HeldPoint::waitHeld(PtySession& s) {
  return s.waitFor(
      [this](const PtySession&) {
        char byte;
        return ::read(heldFd_, &byte, 1) == 1;
      },
      kDefaultTimeout, "the program held at " + at_);
}

void HeldPoint::release() {
  // The program holds "go" open for reading while it is held, so this open does not wait.
  const int go = ::open(dir_.file("go").c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
  if (go < 0 || ::write(go, "g", 1) != 1) {
    ADD_FAILURE() << "releasing the held program failed: " << std::strerror(errno);
  }
  if (go >= 0) ::close(go);
}

}  // namespace pk::test
