// Fuzz target for the FIT reader and the gzip source under it: any bytes are either read or
// refused with a PklogError naming the input on one line; what is read has a real start time and
// totals that are numbers of no less than zero; the same bytes handed over in small pieces read the
// same. The bytes are also read with their first file's check values made right, so that the
// records behind them are explored and not only the check value that refuses them.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "pklog/basics/pklog_error.hpp"
#include "pklog/formats/fit_reader.hpp"
#include "pklog/formats/gzip_source.hpp"
#include "tests/pklog/fit_writer.hpp"
#include "tests/support/pieces_source.hpp"

namespace {

constexpr std::int64_t kFitEpoch = 631065600;

void checkActivities(const std::vector<pk::pklog::Activity>& activities) {
  for (const pk::pklog::Activity& a : activities) {
    // A start_time from 0x10000000 on, or a timestamp that late less an elapsed time.
    if (a.startUtc > kFitEpoch + 0xFFFFFFFFLL ||
        a.startUtc < kFitEpoch + 0x10000000LL - 4294968LL) {
      std::abort();
    }
    for (const std::optional<double>& total : {a.metres, a.movingSeconds, a.elapsedSeconds}) {
      if (total && !(std::isfinite(*total) && *total >= 0)) std::abort();
    }
    if (a.source.rfind("in.fit", 0) != 0 || a.sportName.empty()) std::abort();
  }
}

// The activities, or nullopt when refused as it must be.
std::optional<std::vector<pk::pklog::Activity>> read(pk::pklog::TextSource& source) {
  try {
    std::vector<pk::pklog::Activity> activities = pk::pklog::readFitActivities(source, "in.fit");
    checkActivities(activities);
    return activities;
  } catch (const pk::pklog::PklogError& error) {
    if (error.message.rfind("in.fit", 0) != 0 || error.message.find('\n') != std::string::npos) {
      std::abort();
    }
    return std::nullopt;
  }
}

void readTwoWays(std::string_view bytes, std::size_t piece) {
  pk::pklog::StringSource whole(bytes);
  const auto once = read(whole);
  pk::test::PiecesSource pieces(bytes, piece);
  const auto again = read(pieces);
  if (once.has_value() != again.has_value()) std::abort();
  if (!once) return;
  if (once->size() != again->size()) std::abort();
  for (std::size_t i = 0; i < once->size(); ++i) {
    const pk::pklog::Activity& a = (*once)[i];
    const pk::pklog::Activity& b = (*again)[i];
    if (a.startUtc != b.startUtc || a.sport != b.sport || a.metres != b.metres ||
        a.movingSeconds != b.movingSeconds || a.elapsedSeconds != b.elapsedSeconds) {
      std::abort();
    }
  }
}

// The bytes with the first file's header and file check values computed again, where its header
// says where they go.
std::string mended(std::string bytes) {
  if (bytes.size() < 12) return bytes;
  const std::size_t header = static_cast<unsigned char>(bytes[0]);
  if (header < 12 || header > bytes.size()) return bytes;
  std::size_t records = 0;
  for (int i = 0; i < 4; ++i)
    records |= std::size_t{static_cast<unsigned char>(bytes[4 + i])} << (8 * i);
  if (header >= 14) {
    const std::uint16_t crc = pk::test::fitCrcBitwise(std::string_view(bytes).substr(0, 12));
    bytes[12] = static_cast<char>(crc & 0xFF);
    bytes[13] = static_cast<char>(crc >> 8);
  }
  if (records > bytes.size() - header || bytes.size() - header - records < 2) return bytes;
  const std::uint16_t crc =
      pk::test::fitCrcBitwise(std::string_view(bytes).substr(0, header + records));
  bytes[header + records] = static_cast<char>(crc & 0xFF);
  bytes[header + records + 1] = static_cast<char>(crc >> 8);
  return bytes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  const std::size_t piece = 1 + size % 61;
  readTwoWays(bytes, piece);
  readTwoWays(mended(bytes), piece);
  if (pk::pklog::looksLikeGzip(bytes)) {
    pk::pklog::StringSource packed(bytes);
    try {
      pk::pklog::GzipSource gzip(packed, "in.fit", 1 << 20);
      read(gzip);
    } catch (const pk::pklog::PklogError& error) {
      if (error.message.rfind("in.fit", 0) != 0) std::abort();
    }
  }
  return 0;
}
