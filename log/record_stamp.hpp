// The year stamp in bytes 8 to 127 of a record, which the four numbers leave free: it tells which
// year the record's values belong to, so that a new year's entry does not pass for last year's.
//
// Layout (offsets within the record; multi-byte values little-endian):
//   8-11    marker "PKYR", which tells a stamp from stray or zero bytes
//   12      layout version, 1; a later layout keeps the marker, year and check where they are
//   13      flags, 0
//   14-15   year, 1 to 9999
//   16-23   the time the record was written, UTC seconds since 1970 (zero: not kept, as in a
//           record written before write times or carried into an archive from before stamps)
//   24-87   kept for a short note of the day (zero: none)
//   88-89   the year stamps began in this log, 90-91 that day's record: every stamp in a log
//           carries the same date, the day its first stamp was written, so that the records
//           written before stamps can be dated from it however long ago that was
//   92-99   the writer's machine identity (log/write_identity.hpp; zero: not kept)
//   100-123 kept, zero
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

// Marks a stamped record (stampRecord first) as written at `clock` by `machine`: never earlier
// than one second after `previous`, the record it replaces, was written, so that a later write
// always carries a later time however the clock was set.
void markWritten(RecordBytes& bytes, const RecordBytes& previous, std::int64_t clock,
                 std::uint64_t machine);
// When a stamped record was written; none for one without a stamp or a write time.
std::optional<std::int64_t> writeTimeOf(const RecordBytes& bytes);
// The identity of the machine that wrote a stamped record; 0 when not kept or not stamped.
std::uint64_t writerOf(const RecordBytes& bytes);

// The year a record is stamped with; none when bytes 8 to 127 are not a whole, matching stamp.
std::optional<int> stampedYear(const RecordBytes& bytes);
// The day its log's stamps began, as a stamped record carries it; none for one without a stamp.
std::optional<LogDate> stampsBeganIn(const RecordBytes& bytes);

// CRC-32 (the polynomial of zlib and PNG) of `size` bytes.
std::uint32_t crc32Of(const std::uint8_t* data, std::size_t size);

}  // namespace pk
