// A log file open by its path, for both programs: records read and written one at a time in place
// through the system-call seams, every write locked on its record, synced, and made in the file
// the name points to. Every failure is a LogFailure.
#pragma once

#include <sys/stat.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "calendar/day_number.hpp"
#include "log/day_record.hpp"
#include "log/log_file_open.hpp"
#include "log/record_format.hpp"

namespace pk {

// What a write makes of the record it finds there: the record to store, or nothing to leave the
// record as it is.
using RecordChange = std::function<std::optional<DayRecord>(const DayRecord& stored)>;
// The same for the record's whole 128 bytes.
using RecordBytesChange = std::function<std::optional<RecordBytes>(const RecordBytes& stored)>;

class LogFile {
 public:
  // The file as openLogFile finds it; the path is taken from the current directory.
  LogFile(std::string path, LogAccess access);
  ~LogFile();
  LogFile(const LogFile&) = delete;
  LogFile& operator=(const LogFile&) = delete;

  const std::string& path() const { return path_; }
  int descriptor() const { return fd_; }
  struct stat status() const;  // now: the size, the device and inode, the mode

  // Record `day` (1 or later) read into the record buffer. Bytes beyond the end of the file read
  // as zeros: a record wholly beyond it as four zeros, one cut short keeps the bytes present.
  const RecordBytes& readRecord(DayNumber day);
  // Records `first` to `first` + `count` - 1 in one transfer, by the same rule; not through the
  // record buffer.
  std::vector<RecordBytes> readRecords(DayNumber first, std::size_t count);

  // Stores `record` as record `day`, whatever was there.
  void writeRecord(DayNumber day, const DayRecord& record);
  // Reads record `day` and stores what `change` makes of it, with no other writer in between.
  // False when the change left the record as it was.
  bool updateRecord(DayNumber day, const RecordChange& change);
  // The same for all 128 bytes. The change runs with the record locked, so that what it does
  // first elsewhere (a copy into a year's archive) is done before another writer sees the record,
  // and a failure it throws leaves the record as it was.
  bool updateRecordBytes(DayNumber day, const RecordBytesChange& change);

 private:
  bool store(DayNumber day, const RecordBytesChange& change);
  void followReplacedName();

  std::string path_;
  int fd_ = -1;
  // The one buffer every record read and written passes through.
  RecordBytes buffer_{};
};

// Whether two open files are one file, as an archive that is a link or a hard link to its log is.
bool isSameFile(const LogFile& a, const LogFile& b);

}  // namespace pk
