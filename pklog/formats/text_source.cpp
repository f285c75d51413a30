// The import's input read as it is parsed, through the log layer's calls: whole reads retried after
// a signal, the limit counted as the bytes arrive (a pipe has no size to check first).
#include "pklog/formats/text_source.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "log/log_failure.hpp"
#include "log/log_file_open.hpp"
#include "log/system_calls.hpp"
#include "pklog/basics/log_failure_text.hpp"
#include "pklog/basics/pklog_error.hpp"

namespace pk::pklog {

std::size_t StringSource::read(char* buffer, std::size_t size) {
  const std::size_t n = std::min(size, text_.size());
  std::memcpy(buffer, text_.data(), n);
  text_.remove_prefix(n);
  return n;
}

std::string_view LookaheadSource::aheadToFirstLine(std::size_t limit) {
  constexpr std::string_view kMark = "\xEF\xBB\xBF";  // a UTF-8 byte order mark is no text
  while (ahead_.size() < limit && !ended_) {
    std::string_view view = ahead_;
    if (view.size() >= kMark.size() || kMark.substr(0, view.size()) != view) {
      if (view.substr(0, kMark.size()) == kMark) view.remove_prefix(kMark.size());
      const std::size_t text = view.find_first_not_of(" \t\r\n");
      if (text != std::string_view::npos && view.find('\n', text) != std::string_view::npos) break;
    }
    const std::size_t had = ahead_.size();
    ahead_.resize(limit);
    const std::size_t n = source_.read(ahead_.data() + had, limit - had);
    ahead_.resize(had + n);
    ended_ = n == 0;
  }
  return std::string_view(ahead_).substr(0, limit);
}

std::string_view LookaheadSource::ahead(std::size_t size) {
  while (ahead_.size() < size && !ended_) {
    const std::size_t had = ahead_.size();
    ahead_.resize(size);
    const std::size_t n = source_.read(ahead_.data() + had, size - had);
    ahead_.resize(had + n);
    ended_ = n == 0;
  }
  return std::string_view(ahead_).substr(0, size);
}

std::size_t LookaheadSource::read(char* buffer, std::size_t size) {
  if (given_ < ahead_.size()) {
    const std::size_t n = std::min(size, ahead_.size() - given_);
    std::memcpy(buffer, ahead_.data() + given_, n);
    given_ += n;
    return n;
  }
  return source_.read(buffer, size);
}

namespace {

// The file by the log layer's walk and link rule; standard input as it is.
int openInput(const std::string& path, const std::string& name) {
  if (path == "-") return STDIN_FILENO;
  try {
    return openLogFile(path.c_str(), LogAccess::kInput);
  } catch (const LogFailure& failure) {
    dataError(logFailureText(name, failure));
  }
}

}  // namespace

InputFile::InputFile(const std::string& path, std::string name, std::size_t limit)
    : fd_(openInput(path, name)),
      standardInput_(path == "-"),
      name_(std::move(name)),
      limit_(limit) {
  check();
}

InputFile::InputFile(int fd, std::string name, std::size_t limit)
    : fd_(fd), standardInput_(false), name_(std::move(name)), limit_(limit) {
  check();
}

void InputFile::check() {
  struct stat status {};
  const SystemCalls& sys = systemCalls();
  if (retryInterrupted([&] { return sys.fstatat(fd_, "", &status, AT_EMPTY_PATH); }) == 0) {
    if (S_ISDIR(status.st_mode)) fail(name_ + ": is a directory");
    // Refused before a byte is read when its size already tells.
    if (S_ISREG(status.st_mode) && static_cast<std::size_t>(status.st_size) > limit_) {
      fail(name_ + ": larger than 16 MiB, more than any log's days take");
    }
  }
}

InputFile::~InputFile() {
  if (!standardInput_) systemCalls().close(fd_);
}

void InputFile::fail(std::string message) {
  if (!standardInput_) systemCalls().close(fd_);
  standardInput_ = true;  // closed: the destructor leaves it
  dataError(std::move(message));
}

std::size_t InputFile::read(char* buffer, std::size_t size) {
  const SystemCalls& sys = systemCalls();
  const ssize_t n = retryInterrupted([&] { return sys.read(fd_, buffer, size); });
  if (n < 0) fail(systemMessage(name_, errno));
  taken_ += static_cast<std::size_t>(n);
  if (taken_ > limit_) fail(name_ + ": larger than 16 MiB, more than any log's days take");
  return static_cast<std::size_t>(n);
}

}  // namespace pk::pklog
