// Writing a day's values together with their year, so that no year's values are lost to
// another's: the values another year left in the log's record are copied into that year's archive
// (archive_name.hpp) before the record is written over, under the record's lock. When the copy
// fails, nothing is written into the log, and the failure carries the archive's year.
#pragma once

#include <optional>
#include <string>

#include "calendar/day_number.hpp"
#include "log/day_record.hpp"
#include "log/log_file.hpp"
#include "log/record_years.hpp"

namespace pk {

// The day the stamps of the log began, as stampsBeganOf finds it in the log as it is now. It
// never changes once the first stamp is written, so a command of many writes reads it once.
LogDate stampsBeganInLog(LogFile& log, const LogToday& today);

// The diary's write: `record` as the values of `year` at `day`, in the log, whatever was there.
void writeYearEntry(LogFile& log, DayNumber day, int year, const DayRecord& record,
                    const LogToday& today);

// The values of `year` at `day` wherever that year is kept, from records already read: the log's
// record when it holds that year, otherwise the archive's of that year (none: no archive); zeros
// when neither does. `stampsBegan` and `unstampedYear` as for recordYear.
DayRecord yearEntryOf(const RecordBytes& logRecord, const RecordBytes* archiveRecord, DayNumber day,
                      int year, const LogDate& stampsBegan, std::optional<int> unstampedYear);

struct YearEntryUpdate {
  DayRecord before;             // the values of that day and year before the change
  bool changed = false;         // false: the change left them as they were, nothing was written
  bool intoArchive = false;     // written into the year's archive: the log holds a later year
  std::optional<int> archived;  // the year whose values moved from the log into their archive
};

// pklog's write: the values of `year` at `day`, wherever that year is kept, read and changed
// with no other writer of that day in between; stamped with `began` (stampsBeganInLog). A year
// older than the one the log holds there is written into its archive and the log is left alone;
// otherwise into the log.
YearEntryUpdate updateYearEntry(LogFile& log, DayNumber day, int year, const LogDate& began,
                                std::optional<int> unstampedYear, const RecordChange& change);

}  // namespace pk
