// Which year a day's values belong to, and where an entry goes so that no year's values are lost
// when a record that holds another year's is written over.
#pragma once

#include <ctime>
#include <optional>
#include <vector>

#include "calendar/day_number.hpp"
#include "log/record_format.hpp"
#include "log/record_stamp.hpp"

namespace pk {

// Today as the log counts days: the year, and today's record by the diary's calendar.
using LogToday = LogDate;

// The year an entry for record `day` is meant for: a day up to today's is this year's, a later one
// (a December day typed in January, or a record beyond 365) last year's.
int entryYear(DayNumber day, const LogToday& today);

// The year of the values record `day` holds: its stamp's, or for a record without a stamp that
// holds values (written before stamps were kept, or by another program) `unstampedYear` when one
// is given (pklog's --year), else the entry rule's on `stampsBegan`, the day the log's stamps
// began: a record written before it is of that year up to that day, of the year before after
// it. None for a record without a stamp whose four numbers are zero: a day never written.
std::optional<int> recordYear(const RecordBytes& bytes, DayNumber day, const LogDate& stampsBegan,
                              std::optional<int> unstampedYear = std::nullopt);

// The day the stamps of a log holding `records` began: the one its stamped records carry; for a
// log with none yet that holds values, the day it was last changed (`modified`), when the last
// of its records without a stamp was written; for an empty one, `today`.
LogDate stampsBeganOf(const std::vector<RecordBytes>& records, std::time_t modified,
                      const LogToday& today);

// The local date of a moment, as the log counts days.
LogDate logDateAt(std::time_t when);

// Today from the date source, as the diary's default date names it.
LogToday logToday();

// Where an entry of `entryYear` goes, given the year of the log's record at its day.
struct EntryPlace {
  // The year whose archive takes a copy of the log's record just before it is written over;
  // none when the log's record is of the entry's year or holds nothing.
  std::optional<int> archiveLogRecord;
  // The entry is written into its own year's archive, and the log is left alone.
  bool intoArchive = false;
  friend bool operator==(const EntryPlace&, const EntryPlace&) = default;
};

// `keepNewerInLog`: a record of a later year than the entry's stays in the log, and the entry
// goes to its year's archive (pklog, which names its years); otherwise the log's record is
// archived and the entry takes its place (the diary, whose charts read the log).
EntryPlace placeEntry(std::optional<int> logRecordYear, int entryYear, bool keepNewerInLog);

}  // namespace pk
