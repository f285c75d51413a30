// Where an import's text comes from, a chunk at a time: a file or standard input, or a text
// already in memory. Nothing reads the whole input at once, so an import's memory does not grow
// with the input's length.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace pk::pklog {

class TextSource {
 public:
  virtual ~TextSource() = default;
  // Up to `size` bytes into `buffer`; 0 at the end of the text.
  virtual std::size_t read(char* buffer, std::size_t size) = 0;
};

class StringSource final : public TextSource {
 public:
  explicit StringSource(std::string_view text) : text_(text) {}
  std::size_t read(char* buffer, std::size_t size) override;

 private:
  std::string_view text_;
};

// Another source with its first bytes read ahead, for a look at them before it is read from the
// start: what a format and a separator are told from.
class LookaheadSource final : public TextSource {
 public:
  explicit LookaheadSource(TextSource& source) : source_(source) {}
  // The first bytes up to the end of the first line that is not blank, or up to `limit`, or the
  // whole text if it is shorter: no more is waited for than that.
  std::string_view aheadToFirstLine(std::size_t limit);
  // The first `size` bytes, or the whole text if it is shorter: what a binary format is told from.
  std::string_view ahead(std::size_t size);
  std::size_t read(char* buffer, std::size_t size) override;

 private:
  TextSource& source_;
  std::string ahead_;
  std::size_t given_ = 0;  // of `ahead_`, already read
  bool ended_ = false;
};

// A file, or standard input for "-". A directory, a failing read or more than `limit` bytes is a
// PklogError naming the input by `name`.
class InputFile final : public TextSource {
 public:
  InputFile(const std::string& path, std::string name, std::size_t limit);
  // A file already open (a directory walk's, opened without following a link); closed here.
  InputFile(int fd, std::string name, std::size_t limit);
  ~InputFile() override;
  InputFile(const InputFile&) = delete;
  InputFile& operator=(const InputFile&) = delete;
  std::size_t read(char* buffer, std::size_t size) override;

 private:
  [[noreturn]] void fail(std::string message);
  void check();

  int fd_;
  bool standardInput_;
  std::string name_;
  std::size_t limit_;
  std::size_t taken_ = 0;
};

}  // namespace pk::pklog
