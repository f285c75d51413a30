// A log file named by its path, for pklog: opened for reading only (never created) or for
// writing (created when missing), records read and written one at a time in place, every failure
// a PklogError naming the file.
#pragma once

#include <sys/types.h>

#include <string>

#include "calendar/day_number.hpp"
#include "log/day_record.hpp"
#include "log/record_format.hpp"

namespace pk::pklog {

class LogFile {
 public:
  enum class Mode { kRead, kWrite };

  // The file must be a regular file; kRead fails when it is missing, kWrite creates it.
  LogFile(std::string path, Mode mode);
  ~LogFile();
  LogFile(const LogFile&) = delete;
  LogFile& operator=(const LogFile&) = delete;

  const std::string& path() const { return path_; }
  off_t size() const;  // in bytes, now
  dev_t device() const { return device_; }
  ino_t inode() const { return inode_; }
  int descriptor() const { return fd_; }

  // The 128 bytes of the record; beyond the end of the file the missing bytes are zeros.
  RecordBytes readRecord(DayNumber day) const;
  // One pwrite of the whole record, then fdatasync: once it returns, the record is stored.
  void writeRecord(DayNumber day, const DayRecord& record);

 private:
  std::string path_;
  int fd_ = -1;
  dev_t device_ = 0;
  ino_t inode_ = 0;
};

}  // namespace pk::pklog
