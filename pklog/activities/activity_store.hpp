// The record of imported activities, an SQLite database beside the log: one table of
// activities (start, sport, distance, times, source file, the day it counts toward) and one mark
// per day that says what the log's record is to hold and whether it was written. Both change in
// one transaction, so that an import stopped at any point leaves days the next import mends.
// Opened for one command and closed after it, in rollback-journal mode (a synced folder carries
// one file, not a write-ahead log beside it), never through a symbolic link.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "calendar/day_number.hpp"
#include "pklog/formats/activity.hpp"

struct sqlite3;

namespace pk::pklog {

// training.log's record is training.activities.sqlite.
std::string activityStorePath(const std::string& logPath);

struct StoredActivity {
  Activity activity;
  int year = 0;  // the day it counts toward
  DayNumber day = 0;
  std::string date;  // that day's date, YYYY-MM-DD
};

struct DayMark {
  int year = 0;
  DayNumber day = 0;
  std::int16_t miles = 0, time = 0;  // what the log's record is to hold
  bool written = false;
  // While not written: the log's values when the import planned the change.
  std::int16_t milesBefore = 0, timeBefore = 0;
};

class ActivityStore {
 public:
  // Opened to write (made where missing) or to read; a missing store read is an empty one.
  ActivityStore(const std::string& path, bool write);
  ~ActivityStore();
  ActivityStore(const ActivityStore&) = delete;
  ActivityStore& operator=(const ActivityStore&) = delete;

  bool present() const { return db_ != nullptr; }

  // Every activity, by start; from `from` to `to` (by year and day) where given.
  std::vector<StoredActivity> activities(std::optional<std::pair<int, DayNumber>> from = {},
                                         std::optional<std::pair<int, DayNumber>> to = {});
  std::vector<StoredActivity> activitiesOf(int year, DayNumber day);
  std::optional<DayMark> mark(int year, DayNumber day);
  std::vector<DayMark> unwrittenDays();

  // Changes made together or not at all.
  void begin();
  void commit();
  void add(const StoredActivity& activity);
  void setMark(const DayMark& mark);

 private:
  void run(const char* sql);
  [[noreturn]] void fail(const std::string& what) const;
  std::vector<StoredActivity> select(const std::string& where,
                                     const std::vector<std::int64_t>& values);

  std::string path_;
  ::sqlite3* db_ = nullptr;
};

}  // namespace pk::pklog
