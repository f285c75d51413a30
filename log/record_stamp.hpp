// The year stamp in bytes 8 to 127 of a record, which the four numbers leave free: it tells which
// year the record's values belong to, so that a new year's entry does not pass for last year's.
//
// Layout (offsets within the record; multi-byte values little-endian):
//   8-11    marker "PKYR", which tells a stamp from stray or zero bytes
//   12      layout version, 1; a later layout keeps the marker, year and check where they are
//   13      flags, 0
//   14-15   year, 1 to 9999
//   16-23   kept for the time the record was written (zero: not kept)
//   24-87   kept for a short note of the day (zero: none)
//   88-89   the year stamps began in this log, 90-91 that day's record: every stamp in a log
//           carries the same date, the day its first stamp was written, so that the records
//           written before stamps can be dated from it however long ago that was
//   92-123  kept, zero
//   124-127 CRC-32 of bytes 0 to 123, so that a record whose numbers another program changed
//           without the stamp reads as unstamped rather than as that year's
#pragma once

#include <cstdint>
#include <optional>

#include "log/record_format.hpp"

namespace pk {

inline constexpr int kFirstStampYear = 1;
inline constexpr int kLastStampYear = 9999;

// A day as the log counts days: the year, and the record by the diary's calendar.
struct LogDate {
  int year;
  DayNumber day;
  friend bool operator==(const LogDate&, const LogDate&) = default;
};

// Writes the stamp of `year` (1 to 9999) into bytes 8 to 127, after bytes 0 to 7 are set, with
// `stampsBegan` the day the log's first stamp was written.
void stampRecord(RecordBytes& bytes, int year, const LogDate& stampsBegan);

// The year a record is stamped with; none when bytes 8 to 127 are not a whole, matching stamp.
std::optional<int> stampedYear(const RecordBytes& bytes);
// The day its log's stamps began, as a stamped record carries it; none for one without a stamp.
std::optional<LogDate> stampsBeganIn(const RecordBytes& bytes);

// CRC-32 (the polynomial of zlib and PNG) of `size` bytes.
std::uint32_t crc32Of(const std::uint8_t* data, std::size_t size);

}  // namespace pk
