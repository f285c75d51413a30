// pklog's writes: many entries, each the values of one day of its own year, written together,
// wherever their years are kept. Under one lock on the records they reach, the log's records and
// the archives' are read once, every entry is judged and placed in turn as if written alone, and
// each file is written in as few transfers as its records allow and synced once. A copy that
// keeps a year's values is synced before the record it keeps is written over, so that after a
// crash or a kill at any point every record is the old one or the new and no year's values are
// lost.
#pragma once

#include <functional>
#include <optional>
#include <vector>

#include "calendar/day_number.hpp"
#include "log/day_record.hpp"
#include "log/log_file.hpp"
#include "log/record_years.hpp"

namespace pk {

struct YearEntryRequest {
  DayNumber day;
  int year;
};

// The rules the entries are placed by.
struct YearEntryRules {
  LogDate began;                     // the day the log's stamps began (stampsBeganInLog)
  LogToday today;                    // a day before the last 365 goes to its year's archive
  std::optional<int> unstampedYear;  // as for recordYear
};

struct YearEntryUpdate {
  DayRecord before;             // the values of that day and year before the change
  bool changed = false;         // false: the change left them as they were, nothing was written
  bool intoArchive = false;     // written into the year's archive: the log holds a later year,
  bool beforeLastYear = false;  // or, its record empty, the day is before the last 365
  std::optional<int> archived;  // the year whose values moved from the log into their archive
};

// What entry `index` makes of the values it finds; none leaves them as they are. It may be asked
// more than once: the last answer is the one written.
using EntryChange =
    std::function<std::optional<DayRecord>(std::size_t index, const DayRecord& before)>;

// The entries, each read and changed with no other writer of its day in between. A year older
// than the one the log holds at that day, or an empty record's day before the last 365, goes
// into its archive and the log is left alone; otherwise the entry goes into the log, another
// year's values there moving into their archive first. `stored` counts the entries whose
// records were wholly written, also when a failure is thrown.
std::vector<YearEntryUpdate> updateYearEntries(LogFile& log,
                                               const std::vector<YearEntryRequest>& entries,
                                               const YearEntryRules& rules,
                                               const EntryChange& change, std::size_t& stored);

}  // namespace pk
