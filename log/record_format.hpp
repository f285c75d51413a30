// The file form of a day's record: 128 bytes, miles, weight, time and feel as little-endian signed
// 16-bit values in bytes 0 to 7, bytes 8 to 127 the year stamp that log/record_stamp.hpp writes
// and reads (zeros in a record written before stamps). Record n starts at byte (n - 1) * 128.
// Shared by everything that reads or writes the log.
#pragma once

#include <sys/types.h>

#include <array>
#include <cstdint>

#include "calendar/day_number.hpp"
#include "log/day_record.hpp"

namespace pk {

inline constexpr int kRecordSize = 128;
// The last record a day number reaches.
inline constexpr DayNumber kLastRecord = 32767;

using RecordBytes = std::array<std::uint8_t, kRecordSize>;

// The 128 bytes that store `record`: its four fields, then zeros where the stamp goes.
void encodeRecord(const DayRecord& record, RecordBytes& bytes);
// The four fields of a record; the stamp in bytes 8 to 127 is read by stampedYear.
DayRecord decodeRecord(const RecordBytes& bytes);

// Where record `day` starts; in off_t, so that no 16-bit day number overflows. Day 1 or later.
constexpr off_t recordPosition(DayNumber day) {
  return static_cast<off_t>(day - 1) * kRecordSize;
}

}  // namespace pk
