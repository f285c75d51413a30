// An activity file as its reader sees it: opened and read as the import's text is (standard input
// for "-"), and unpacked as it is read when its first bytes say gzip. Its first bytes can be
// looked at before it is read from the start, which is how its format is told.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "pklog/formats/text_source.hpp"

namespace pk::pklog {

// The most an activity file may hold, and unpack to: a day-long recording at a point a second
// takes a few MiB.
inline constexpr std::size_t kActivityFileLimit = 16 * 1024 * 1024;

class GzipSource;

class ActivityInput final : public TextSource {
 public:
  // A file that cannot be opened or is a directory is a PklogError naming it by `name`, as is a
  // failing read, or more than `limit` bytes, packed or unpacked.
  ActivityInput(const std::string& path, std::string name, std::size_t limit = kActivityFileLimit);
  // The same over bytes from elsewhere (a file a directory walk opened), with `limit` on what
  // they unpack to.
  ActivityInput(std::unique_ptr<TextSource> file, std::string name,
                std::size_t limit = kActivityFileLimit);
  ~ActivityInput() override;
  ActivityInput(const ActivityInput&) = delete;
  ActivityInput& operator=(const ActivityInput&) = delete;

  // Up to `size` of the first (unpacked) bytes, read ahead and left to be read again; fewer only
  // at the end of the file.
  std::string_view head(std::size_t size);
  bool packed() const { return gzip_ != nullptr; }
  std::size_t read(char* buffer, std::size_t size) override;

 private:
  std::unique_ptr<TextSource> file_;
  std::unique_ptr<LookaheadSource> rawAhead_;
  std::unique_ptr<GzipSource> gzip_;
  std::unique_ptr<LookaheadSource> ahead_;
};

}  // namespace pk::pklog
