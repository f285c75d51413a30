// Written whole or not at all: a write cut short is carried on, a failed one ends every write
// after it.
#include "pklog/cli/report_stream.hpp"

#include <unistd.h>

#include <cerrno>

#include "log/system_calls.hpp"

namespace pk::pklog {

// Collects characters in a fixed buffer and sends them on with write when it fills, when it is
// flushed or, on a terminal, at a line's end. overflow, xsputn and sync all go through drain,
// which keeps the first failure in failure_. A stream closed at the start begins with EBADF, so
// nothing is ever written to it.
ReportBuffer::ReportBuffer(int fd, bool closed) : fd_(fd), failure_(closed ? EBADF : 0) {
  terminal_ = !closed && ::isatty(fd) == 1;
  setp(buffer_.data(), buffer_.data() + buffer_.size());
}

bool ReportBuffer::drain() {
  const char* data = pbase();
  std::size_t size = static_cast<std::size_t>(pptr() - pbase());
  // Emptied before the failure is looked at, so text after a failed write is dropped, not kept for
  // another try.
  setp(buffer_.data(), buffer_.data() + buffer_.size());
  if (failure_ != 0) return size == 0;
  const SystemCalls& sys = systemCalls();
  while (size > 0) {
    const ssize_t n = sys.write(fd_, data, size);
    // Interrupted before anything was written: the same bytes are tried again.
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      // A write of 0 bytes sets no errno, so EIO stands in and the loop cannot spin.
      failure_ = n < 0 ? errno : EIO;
      return false;
    }
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

ReportBuffer::int_type ReportBuffer::overflow(int_type c) {
  if (!drain()) return traits_type::eof();
  if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
  *pptr() = traits_type::to_char_type(c);
  pbump(1);
  if (terminal_ && c == '\n' && !drain()) return traits_type::eof();
  return c;
}

std::streamsize ReportBuffer::xsputn(const char* data, std::streamsize size) {
  // The base class copies, calling overflow when the buffer is full.
  const std::streamsize put = std::streambuf::xsputn(data, size);
  if (terminal_ && traits_type::find(data, static_cast<std::size_t>(put), '\n') != nullptr &&
      !drain()) {
    return 0;
  }
  return put;
}

int ReportBuffer::sync() {
  return drain() ? 0 : -1;
}

int writeFailureOf(const std::ostream& out) {
  const auto* buffer = dynamic_cast<const ReportBuffer*>(out.rdbuf());
  return buffer != nullptr ? buffer->failure() : 0;
}

}  // namespace pk::pklog
