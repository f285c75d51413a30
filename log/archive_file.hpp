// An archive beside its log, opened by the log's rules and as private as the log, and what its
// records hold: shared by the diary's entry and pklog's batches of entries.
#pragma once

#include <optional>

#include "calendar/day_number.hpp"
#include "log/day_record.hpp"
#include "log/log_file.hpp"
#include "log/record_stamp.hpp"

namespace pk {

// Opens the archive of `year` beside `log` into `into`; for writing, a missing one is created
// with no permission the log lacks. An archive that is the log itself (a link or a hard link to
// it) is refused (LogStep::kIsTheLog); every failure is marked with the archive's year. False
// when, opened for reading, it does not exist.
bool openArchive(const LogFile& log, int year, LogAccess access, std::optional<LogFile>& into);

// A new write of `record` in place of `previous`: stamped as `year`'s and marked as written now,
// by this writer (write_identity.hpp).
RecordBytes stampedBytes(const DayRecord& record, int year, const LogDate& began,
                         const RecordBytes& previous);

// The values an archive of `year` holds in `bytes`: a record stamped with another year is not
// that year's.
DayRecord archivedValues(const RecordBytes& bytes, int year);

// The other year whose values `bytes`, a record of the archive of `year`, holds: one that must
// move to its own archive before the record is written over. None for a record of `year`, one
// without a stamp, or one that holds no values.
std::optional<int> strayYear(const RecordBytes& bytes, int year);

// Whether a record that holds `there` in the archive of `year` may take `stray`, a record of
// that year found in another archive: it holds no values, or the same ones.
bool takesStray(const RecordBytes& there, int year, const RecordBytes& stray);

}  // namespace pk
