// A text handed to pklog's readers a few bytes at a time, so that every field, quote, line end
// and byte order mark is split across reads somewhere. Header only, for the tests and the fuzz
// targets that link pklog.
#pragma once

#include <algorithm>
#include <string_view>

#include "pklog/formats/text_source.hpp"

namespace pk::test {

class PiecesSource final : public pklog::TextSource {
 public:
  PiecesSource(std::string_view text, std::size_t piece) : text_(text), piece_(piece) {}
  std::size_t read(char* buffer, std::size_t size) override {
    const std::size_t n = std::min({size, piece_, text_.size()});
    std::copy_n(text_.data(), n, buffer);
    text_.remove_prefix(n);
    return n;
  }

 private:
  std::string_view text_;
  std::size_t piece_;
};

}  // namespace pk::test
