// The report's way to standard output: a buffer over the descriptor that keeps the errno of the
// write that failed, so that the failure can be told, and that fails every write when the
// descriptor was closed when pklog started (it holds /dev/null then, which would take anything).
#pragma once

#include <array>
#include <ostream>
#include <streambuf>

namespace pk::pklog {

class ReportBuffer final : public std::streambuf {
 public:
  // `closed`: the stream was not open when the program started.
  ReportBuffer(int fd, bool closed);
  ReportBuffer(const ReportBuffer&) = delete;
  ReportBuffer& operator=(const ReportBuffer&) = delete;

  // The errno of the write that failed; 0 while none has.
  int failure() const { return failure_; }

 protected:
  int_type overflow(int_type c) override;
  std::streamsize xsputn(const char* data, std::streamsize size) override;
  int sync() override;

 private:
  bool drain();

  int fd_;
  int failure_ = 0;
  // A terminal is written to line by line, as the C library writes to one.
  bool terminal_ = false;
  std::array<char, 1 << 14> buffer_{};
};

// The failure's errno when `out` writes through a ReportBuffer; 0 otherwise.
int writeFailureOf(const std::ostream& out);

}  // namespace pk::pklog
