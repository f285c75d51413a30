// A descriptor that the log layer closes when it goes out of scope, also on the way out of a
// raised error. close is not repeated after EINTR (see retryInterrupted), and its result is of no
// use to the layer.
#pragma once

#include <fcntl.h>

#include <utility>

#include "log/system_calls.hpp"

namespace pk {

class Descriptor {
 public:
  Descriptor() = default;
  explicit Descriptor(int fd) : fd_(fd) {}
  ~Descriptor() { reset(); }
  Descriptor(Descriptor&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  Descriptor& operator=(Descriptor&& other) noexcept {
    if (this != &other) {
      reset();
      fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
  }
  int get() const { return fd_; }
  // As a directory to open from: the current directory while none is held.
  int at() const { return fd_ >= 0 ? fd_ : AT_FDCWD; }
  int release() { return std::exchange(fd_, -1); }
  void reset() {
    if (fd_ >= 0) systemCalls().close(fd_);
    fd_ = -1;
  }

 private:
  int fd_ = -1;
};

}  // namespace pk
