// An activity file opened through the log layer's system-call table and read with pread at a
// running offset; gzip told from its first two bytes.
#include "pklog/formats/gzip_input.hpp"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>

#include "log/system_calls.hpp"
#include "pklog/basics/log_failure_text.hpp"
#include "pklog/basics/pklog_error.hpp"
#include "pklog/formats/gzip_source.hpp"

namespace pk::pklog {

// A plain file, its size checked before a byte is read and its bytes counted as they come.
class ActivityInput::File final : public TextSource {
 public:
  File(const std::string& path, std::string name, std::size_t limit)
      : name_(std::move(name)), limit_(limit) {
    const SystemCalls& sys = systemCalls();
    fd_ = retryInterrupted(
        [&] { return sys.openat(AT_FDCWD, path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK, 0); });
    if (fd_ < 0) dataError(systemMessage(name_, errno));
    struct stat status {};
    if (sys.fstatat(fd_, "", &status, AT_EMPTY_PATH) != 0) fail(systemMessage(name_, errno));
    if (S_ISDIR(status.st_mode)) fail(name_ + ": is a directory");
    if (!S_ISREG(status.st_mode))
      fail(name_ + ": not a plain file (give \"-\" for standard input)");
    if (static_cast<std::size_t>(status.st_size) > limit_) {
      fail(name_ + ": larger than " + limitText(limit_) + ", more than any activity file holds");
    }
  }
  ~File() override {
    if (fd_ >= 0) systemCalls().close(fd_);
  }
  File(const File&) = delete;
  File& operator=(const File&) = delete;

  std::size_t read(char* buffer, std::size_t size) override {
    // One byte past the limit is asked for, so that a file grown since its size was read shows.
    const std::size_t room = limit_ - std::min(limit_, offset_) + 1;
    const ssize_t n = retryInterrupted([&] {
      return systemCalls().pread(fd_, buffer, std::min(size, room), static_cast<off_t>(offset_));
    });
    if (n < 0) fail(systemMessage(name_, errno));
    offset_ += static_cast<std::size_t>(n);
    if (offset_ > limit_) {
      fail(name_ + ": larger than " + limitText(limit_) + ", more than any activity file holds");
    }
    return static_cast<std::size_t>(n);
  }

 private:
  [[noreturn]] void fail(std::string message) {
    systemCalls().close(fd_);
    fd_ = -1;
    dataError(std::move(message));
  }

  int fd_ = -1;
  std::string name_;
  std::size_t limit_;
  std::size_t offset_ = 0;
};

std::unique_ptr<TextSource> ActivityInput::open(const std::string& path, const std::string& name,
                                                std::size_t limit) {
  if (path == "-") return std::make_unique<InputFile>(path, name, limit);
  return std::make_unique<File>(path, name, limit);
}

ActivityInput::ActivityInput(const std::string& path, std::string name, std::size_t limit)
    : ActivityInput(open(path, name, limit), name, limit) {}

ActivityInput::ActivityInput(std::unique_ptr<TextSource> file, std::string name, std::size_t limit)
    : file_(std::move(file)) {
  rawAhead_ = std::make_unique<LookaheadSource>(*file_);
  TextSource* unpacked = rawAhead_.get();
  if (looksLikeGzip(rawAhead_->ahead(2))) {
    gzip_ = std::make_unique<GzipSource>(*rawAhead_, std::move(name), limit);
    unpacked = gzip_.get();
  }
  ahead_ = std::make_unique<LookaheadSource>(*unpacked);
}

ActivityInput::~ActivityInput() = default;

std::string_view ActivityInput::head(std::size_t size) {
  return ahead_->ahead(size);
}

std::size_t ActivityInput::read(char* buffer, std::size_t size) {
  return ahead_->read(buffer, size);
}

}  // namespace pk::pklog
