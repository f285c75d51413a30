// A log file open by its path, for both programs: records read and written one at a time in place
// through the system-call seams, every write locked on its record, synced, and made in the file
// the name points to. Every failure is a LogFailure.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>

#include <functional>
#include <optional>
#include <string>
#include <utility>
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

// A write lock on records `first` to `first` + `count` - 1 of the open file `fd`, held while it
// lives; a wait for another program's lock is ended as lock_wait.hpp says.
class RecordsLock {
 public:
  RecordsLock(int fd, DayNumber first, std::size_t count);
  ~RecordsLock();
  RecordsLock(const RecordsLock&) = delete;
  RecordsLock& operator=(const RecordsLock&) = delete;

 private:
  bool acquire(DayNumber day);
  bool apply(short type, int command);
  struct flock range(short type) const;

  int fd_;
  off_t position_;
  off_t length_;
};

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

  // Batches, for a writer of many records at once: the range held with a RecordsLock on
  // descriptor() and read with readRecords; writeRecords writes `records` (in order of day, each
  // changed), neighbours in one transfer, and syncs once for them all, counting in `written`
  // the records wholly written, also when it fails; namesItsFile then tells whether they went
  // into the file the name points to, and followReplacedName opens that one before a batch.
  void writeRecords(const std::vector<std::pair<DayNumber, RecordBytes>>& records,
                    std::size_t& written);
  bool namesItsFile() const;
  void followReplacedName();

 private:
  bool store(DayNumber day, const RecordBytesChange& change);

  std::string path_;
  int fd_ = -1;
  // The one buffer every record read and written passes through.
  RecordBytes buffer_{};
};

// Whether two open files are one file, as an archive that is a link or a hard link to its log is.
bool isSameFile(const LogFile& a, const LogFile& b);

}  // namespace pk
