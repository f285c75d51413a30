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

}  // namespace pk
