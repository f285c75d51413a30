// Gzip unpacked as it is read, through zlib: what activity sites export their files as. Told by
// content (its magic bytes), not by name; the unpacked bytes are capped as any input is, so that
// a small file cannot unpack into an endless one.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "pklog/formats/text_source.hpp"

struct z_stream_s;

namespace pk::pklog {

// Whether bytes start as gzip does (1f 8b); two bytes are enough to tell.
bool looksLikeGzip(std::string_view firstBytes);

// The bytes unpacked from `packed`, member after member (gzip allows several in one file). Data
// that is not gzip, is damaged, fails its check value, is cut short or unpacks to more than
// `limit` bytes is a PklogError naming the input by `name`.
class GzipSource final : public TextSource {
 public:
  GzipSource(TextSource& packed, std::string name, std::size_t limit);
  ~GzipSource() override;
  GzipSource(const GzipSource&) = delete;
  GzipSource& operator=(const GzipSource&) = delete;
  std::size_t read(char* buffer, std::size_t size) override;

 private:
  [[noreturn]] void fail(const std::string& what) const;
  bool refill();

  TextSource& packed_;
  std::string name_;
  std::size_t limit_;
  std::size_t given_ = 0;
  std::unique_ptr<z_stream_s> stream_;
  std::unique_ptr<unsigned char[]> input_;
  bool inputEnded_ = false;
  bool inMember_ = true;  // between two members, only more input says whether another starts
};

}  // namespace pk::pklog
