// Opening an archive narrows the umask for the one open; a record's year is its stamp's.
#include "log/archive_file.hpp"

#include <sys/stat.h>

#include <cerrno>

#include "log/archive_name.hpp"
#include "log/log_failure.hpp"
#include "log/write_identity.hpp"

namespace pk {

namespace {

// While it lives, files are created with no permission the log itself lacks: an archive holds
// the same days as the log and is as private. The process is single-threaded, so the umask can
// be narrowed for the one open.
class AsPrivateAs {
 public:
  explicit AsPrivateAs(const LogFile& log) : previous_(narrowedTo(log.status().st_mode)) {}
  ~AsPrivateAs() { ::umask(previous_); }
  AsPrivateAs(const AsPrivateAs&) = delete;
  AsPrivateAs& operator=(const AsPrivateAs&) = delete;

 private:
  // The umask as it was; the log's mode is read before anything changes.
  static mode_t narrowedTo(mode_t logMode) {
    const mode_t previous = ::umask(0);
    ::umask(previous | (~logMode & 0777));
    return previous;
  }

  mode_t previous_;
};

}  // namespace

bool openArchive(const LogFile& log, int year, LogAccess access, std::optional<LogFile>& into) {
  try {
    std::optional<AsPrivateAs> privately;
    if (access == LogAccess::kWrite) privately.emplace(log);
    into.emplace(archivePath(log.path(), year), access);
    privately.reset();
    // Its record locks would be the log's, which the entry already holds: a wait without end.
    if (isSameFile(*into, log)) throwLogFailure(LogStep::kIsTheLog, 0);
    return true;
  } catch (LogFailure& failure) {
    into.reset();
    if (access == LogAccess::kRead && failure.step == LogStep::kOpen &&
        failure.errnoValue == ENOENT) {
      return false;
    }
    failure.archiveYear = year;
    throw;
  }
}

RecordBytes stampedBytes(const DayRecord& record, int year, const LogDate& began,
                         const RecordBytes& previous) {
  RecordBytes bytes{};
  encodeRecord(record, bytes);
  stampRecord(bytes, year, began);
  markWrittenNow(bytes, previous);
  return bytes;
}

DayRecord archivedValues(const RecordBytes& bytes, int year) {
  const std::optional<int> stamped = stampedYear(bytes);
  return !stamped || *stamped == year ? decodeRecord(bytes) : DayRecord{};
}

std::optional<int> strayYear(const RecordBytes& bytes, int year) {
  const std::optional<int> stamped = stampedYear(bytes);
  if (!stamped || *stamped == year || decodeRecord(bytes) == DayRecord{}) return std::nullopt;
  return stamped;
}

bool takesStray(const RecordBytes& there, int year, const RecordBytes& stray) {
  const DayRecord values = decodeRecord(there);
  return values == DayRecord{} || (!strayYear(there, year) && values == decodeRecord(stray));
}

}  // namespace pk
