// Writing and recognising the year stamp; every field is placed byte by byte, so the file form
// does not depend on the machine's byte order.
#include "log/record_stamp.hpp"

#include <algorithm>
#include <array>
#include <cstddef>
#include <limits>

namespace pk {

namespace {

constexpr std::size_t kMarkerOffset = 8;
constexpr std::array<std::uint8_t, 4> kMarker{'P', 'K', 'Y', 'R'};
constexpr std::size_t kVersionOffset = 12;
constexpr std::uint8_t kVersion = 1;
constexpr std::size_t kYearOffset = 14;
constexpr std::size_t kWrittenOffset = 16;
constexpr std::size_t kWriterOffset = 92;
constexpr std::size_t kBeganOffset = 88;
// The check sits last, so that one pass over bytes 0 to 123 covers the four numbers as well as the
// stamp.
constexpr std::size_t kCheckOffset = 124;

// Keeps the low 16 bits, low byte first: 2024 is 0x07E8 and is stored as E8 07.
void putWord(RecordBytes& bytes, std::size_t offset, int value) {
  const auto bits = static_cast<std::uint16_t>(value);
  bytes[offset] = static_cast<std::uint8_t>(bits & 0xFF);
  bytes[offset + 1] = static_cast<std::uint8_t>(bits >> 8);
}

int wordAt(const RecordBytes& bytes, std::size_t offset) {
  return bytes[offset] | (bytes[offset + 1] << 8);
}

void putLong(RecordBytes& bytes, std::size_t offset, std::uint64_t value) {
  for (std::size_t i = 0; i < 8; ++i)
    bytes[offset + i] = static_cast<std::uint8_t>(value >> (8 * i));
}

// Each byte is widened to 64 bits before its shift, as an int cannot be shifted by 32 or more.
std::uint64_t longAt(const RecordBytes& bytes, std::size_t offset) {
  std::uint64_t value = 0;
  for (std::size_t i = 0; i < 8; ++i)
    value |= std::uint64_t{bytes[offset + i]} << (8 * i);
  return value;
}

// Must follow the last change to bytes 0 to 123; a record changed after it no longer matches its
// check and reads as unstamped.
void seal(RecordBytes& bytes) {
  const std::uint32_t check = crc32Of(bytes.data(), kCheckOffset);
  for (std::size_t i = 0; i < 4; ++i)
    bytes[kCheckOffset + i] = static_cast<std::uint8_t>(check >> (8 * i));
}

}  // namespace

std::uint32_t crc32Of(const std::uint8_t* data, std::size_t size) {
  std::uint32_t crc = 0xFFFFFFFFu;
  for (std::size_t i = 0; i < size; ++i) {
    crc ^= data[i];
    // The subtraction makes a mask from the low bit, all ones for 1 and zero for 0, so the
    // polynomial is applied without a branch.
    for (int bit = 0; bit < 8; ++bit)
      crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  return ~crc;
}

void stampRecord(RecordBytes& bytes, int year, const LogDate& stampsBegan) {
  // This also clears any earlier write time and writer, which is why markWritten comes after.
  std::fill(bytes.begin() + kMarkerOffset, bytes.end(), std::uint8_t{0});
  std::copy(kMarker.begin(), kMarker.end(), bytes.begin() + kMarkerOffset);
  bytes[kVersionOffset] = kVersion;
  putWord(bytes, kYearOffset, year);
  putWord(bytes, kBeganOffset, stampsBegan.year);
  putWord(bytes, kBeganOffset + 2, stampsBegan.day);
  seal(bytes);
}

void markWritten(RecordBytes& bytes, const RecordBytes& previous, std::int64_t clock,
                 std::uint64_t machine) {
  // At least 1, because writeTimeOf takes zero or less as no time kept.
  std::int64_t time = std::max<std::int64_t>(clock, 1);
  // With a previous time of 1000, a clock of 990 or 1000 gives 1001 and one of 1005 stays. At the
  // largest value the time repeats rather than overflows.
  if (const std::optional<std::int64_t> before = writeTimeOf(previous); before && *before >= time) {
    time = *before < std::numeric_limits<std::int64_t>::max() ? *before + 1 : *before;
  }
  putLong(bytes, kWrittenOffset, static_cast<std::uint64_t>(time));
  putLong(bytes, kWriterOffset, machine);
  // The time and writer lie under the check, so the seal from stampRecord no longer holds.
  seal(bytes);
}

std::optional<std::int64_t> writeTimeOf(const RecordBytes& bytes) {
  if (!stampedYear(bytes)) return std::nullopt;
  const auto time = static_cast<std::int64_t>(longAt(bytes, kWrittenOffset));
  if (time <= 0) return std::nullopt;
  return time;
}

std::uint64_t writerOf(const RecordBytes& bytes) {
  return stampedYear(bytes) ? longAt(bytes, kWriterOffset) : 0;
}

std::optional<int> stampedYear(const RecordBytes& bytes) {
  if (!std::equal(kMarker.begin(), kMarker.end(), bytes.begin() + kMarkerOffset)) {
    return std::nullopt;
  }
  // A higher version passes, since later layouts keep the fields read here.
  if (bytes[kVersionOffset] < kVersion) return std::nullopt;
  std::uint32_t check = 0;
  for (std::size_t i = 0; i < 4; ++i)
    check |= std::uint32_t{bytes[kCheckOffset + i]} << (8 * i);
  if (check != crc32Of(bytes.data(), kCheckOffset)) return std::nullopt;
  const int year = wordAt(bytes, kYearOffset);
  if (year < kFirstStampYear || year > kLastStampYear) return std::nullopt;
  return year;
}

std::optional<LogDate> stampsBeganIn(const RecordBytes& bytes) {
  // The same test as stampedYear, so a record that has a year also has this date; mergeRecords
  // relies on that.
  if (!stampedYear(bytes)) return std::nullopt;
  return LogDate{wordAt(bytes, kBeganOffset),
                 static_cast<DayNumber>(wordAt(bytes, kBeganOffset + 2))};
}

}  // namespace pk
