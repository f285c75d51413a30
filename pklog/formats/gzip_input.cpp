// An activity file opened and read as the import's text is (by the log layer's walk and calls);
// gzip told from its first two bytes.
#include "pklog/formats/gzip_input.hpp"

#include "pklog/formats/gzip_source.hpp"

namespace pk::pklog {

ActivityInput::ActivityInput(const std::string& path, std::string name, std::size_t limit)
    : ActivityInput(std::make_unique<InputFile>(path, name, limit), name, limit) {}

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
