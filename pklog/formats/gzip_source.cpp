// Gzip through zlib's inflate: one stream per input, its input buffer taken once, so that what it
// costs does not grow with the file.
#include "pklog/formats/gzip_source.hpp"

#include <zlib.h>

#include <algorithm>
#include <limits>

#include "pklog/basics/pklog_error.hpp"

namespace pk::pklog {

namespace {

constexpr std::size_t kInputBuffer = 64 * 1024;
constexpr int kGzipOnly = 15 + 16;  // the largest window, and gzip's wrapper rather than zlib's

// A cap in words: "16 MiB", or its bytes where it is no whole number of MiB.
std::string limitText(std::size_t bytes) {
  constexpr std::size_t kMiB = 1024 * 1024;
  return bytes % kMiB == 0 ? std::to_string(bytes / kMiB) + " MiB"
                           : std::to_string(bytes) + " bytes";
}

}  // namespace

bool looksLikeGzip(std::string_view firstBytes) {
  return firstBytes.size() >= 2 && static_cast<unsigned char>(firstBytes[0]) == 0x1f &&
         static_cast<unsigned char>(firstBytes[1]) == 0x8b;
}

GzipSource::GzipSource(TextSource& packed, std::string name, std::size_t limit)
    : packed_(packed),
      name_(std::move(name)),
      limit_(limit),
      stream_(std::make_unique<z_stream_s>()),
      input_(std::make_unique<unsigned char[]>(kInputBuffer)) {
  if (inflateInit2(stream_.get(), kGzipOnly) != Z_OK) {
    stream_.reset();
    dataError(name_ + ": gzip could not be unpacked: out of memory");
  }
}

GzipSource::~GzipSource() {
  if (stream_) inflateEnd(stream_.get());
}

void GzipSource::fail(const std::string& what) const {
  dataError(name_ + ": " + what);
}

bool GzipSource::refill() {
  if (stream_->avail_in > 0) return true;
  if (inputEnded_) return false;
  const std::size_t n = packed_.read(reinterpret_cast<char*>(input_.get()), kInputBuffer);
  inputEnded_ = n == 0;
  stream_->next_in = input_.get();
  stream_->avail_in = static_cast<uInt>(n);
  return n > 0;
}

std::size_t GzipSource::read(char* buffer, std::size_t size) {
  z_stream_s& z = *stream_;
  const uInt want =
      static_cast<uInt>(std::min<std::size_t>(size, std::numeric_limits<uInt>::max()));
  z.next_out = reinterpret_cast<Bytef*>(buffer);
  z.avail_out = want;
  while (z.avail_out == want) {
    if (!refill()) {
      if (inMember_) fail("the gzip data is cut short");
      break;
    }
    if (!inMember_) {
      // More bytes after a member: they must be another member, which inflate then checks.
      if (inflateReset(&z) != Z_OK) fail("gzip could not be unpacked");
      inMember_ = true;
    }
    const int status = inflate(&z, Z_NO_FLUSH);
    if (status == Z_STREAM_END) {
      inMember_ = false;
    } else if (status == Z_MEM_ERROR) {
      fail("gzip could not be unpacked: out of memory");
    } else if (status != Z_OK && status != Z_BUF_ERROR) {
      fail(std::string("not whole gzip data: ") + (z.msg != nullptr ? z.msg : "damaged"));
    }
  }
  const std::size_t n = want - z.avail_out;
  given_ += n;
  if (given_ > limit_) {
    fail("unpacks to more than " + limitText(limit_) + ", more than any activity file holds");
  }
  return n;
}

}  // namespace pk::pklog
