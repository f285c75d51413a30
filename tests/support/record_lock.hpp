// One record of a log kept locked by the test's own process, as another program holding it for
// its write would: the open-file-description lock both programs take, on the record's 128 bytes.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <string>

#include "tests/support/log_bytes.hpp"

namespace pk::test {

class RecordLock {
 public:
  // Holds day `day`'s record of the log at `path`, which must exist; held() says whether it is.
  RecordLock(const std::string& path, int day) : fd_(::open(path.c_str(), O_RDWR | O_CLOEXEC)) {
    struct flock range {};
    range.l_type = F_WRLCK;
    range.l_whence = SEEK_SET;
    range.l_start = static_cast<off_t>(day - 1) * static_cast<off_t>(kRecordBytes);
    range.l_len = static_cast<off_t>(kRecordBytes);
    held_ = fd_ >= 0 && ::fcntl(fd_, F_OFD_SETLK, &range) == 0;
  }
  ~RecordLock() { release(); }
  RecordLock(const RecordLock&) = delete;
  RecordLock& operator=(const RecordLock&) = delete;

  bool held() const { return held_; }
  // The lock goes with the descriptor's close.
  void release() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    held_ = false;
  }

 private:
  int fd_;
  bool held_ = false;
};

}  // namespace pk::test
