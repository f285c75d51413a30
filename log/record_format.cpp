// Encoding and decoding the four fields of a record, low byte first, two's complement.
#include "log/record_format.hpp"

#include <algorithm>
#include <cstddef>

namespace pk {

namespace {

constexpr std::size_t kMilesOffset = 0;
constexpr std::size_t kWeightOffset = 2;
constexpr std::size_t kTimeOffset = 4;
constexpr std::size_t kFeelOffset = 6;

// Going through an unsigned type gives negative values a fixed bit pattern to split: -2 becomes
// 0xFFFE and is stored as FE, then FF.
void putField(RecordBytes& bytes, std::size_t offset, std::int16_t value) {
  const auto bits = static_cast<std::uint16_t>(value);
  bytes[offset] = static_cast<std::uint8_t>(bits & 0xFF);
  bytes[offset + 1] = static_cast<std::uint8_t>(bits >> 8);
}

// The bytes widen to int before the shift, so the high byte keeps its bits; the last cast brings
// the sign back, FE FF giving -2 again.
std::int16_t getField(const RecordBytes& bytes, std::size_t offset) {
  const auto bits = static_cast<std::uint16_t>(bytes[offset] | (bytes[offset + 1] << 8));
  return static_cast<std::int16_t>(bits);
}

}  // namespace

void encodeRecord(const DayRecord& record, RecordBytes& bytes) {
  // This clears a stamp in bytes 8 to 127 as well, so stampRecord has to run after encodeRecord,
  // not before.
  std::fill(bytes.begin(), bytes.end(), std::uint8_t{0});
  putField(bytes, kMilesOffset, record.miles);
  putField(bytes, kWeightOffset, record.weight);
  putField(bytes, kTimeOffset, record.time);
  putField(bytes, kFeelOffset, record.feel);
}

DayRecord decodeRecord(const RecordBytes& bytes) {
  return DayRecord{getField(bytes, kMilesOffset), getField(bytes, kWeightOffset),
                   getField(bytes, kTimeOffset), getField(bytes, kFeelOffset)};
}

}  // namespace pk
