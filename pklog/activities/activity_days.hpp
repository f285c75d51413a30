// Activities into the log's days: each counts toward the local date (TZ) of its start, and a
// day's miles and minutes are the sums over its activities, rounded once for the day.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <vector>

#include "pklog/basics/log_dates.hpp"
#include "pklog/formats/activity.hpp"

namespace pk::pklog {

enum class LogUnit { kMiles, kKilometres };

struct DayCounting {
  bool elapsed = false;  // elapsed time rather than moving time
  LogUnit unit = LogUnit::kMiles;
};

// The time an activity counts: its moving time (elapsed with `elapsed`), or the other where the
// file gives only that one (GPX has no moving time); 0 where it gives neither.
double countedSeconds(const Activity& activity, bool elapsed);

struct DaySum {
  std::int16_t miles = 0;  // or kilometres, as the log is kept
  std::int16_t minutes = 0;
};

// The sums of the day's activities, rounded to the nearest whole number (a half to the even
// one); a PklogError naming `label` when they pass what a record holds.
DaySum daySum(const std::vector<const Activity*>& activities, const DayCounting& counting,
              const std::string& label);

// The record and year of the day an activity started, by its local date.
DateInput dayOfStart(std::int64_t startUtc, const YearRule& rule);

// The same activity from two sources: the same sport, started within a minute (sites' CSVs
// round; two sources differ by a second or two).
inline constexpr std::int64_t kSameStartSeconds = 60;

// Activities' starts and sports, to find one already there. Two activities of one file are
// never the same: a watch's file may hold a track begun a few seconds after the last one ended.
class ActivityStarts {
 public:
  static constexpr std::size_t kNoFile = static_cast<std::size_t>(-1);
  void add(const Activity& activity, std::size_t file = kNoFile) {
    starts_.emplace(activity.startUtc, Entry{activity.sport, file});
  }
  // One of another file (or of none) that is the same activity.
  bool has(const Activity& activity, std::size_t file = kNoFile) const;

 private:
  struct Entry {
    Sport sport;
    std::size_t file;
  };
  std::multimap<std::int64_t, Entry> starts_;
};

}  // namespace pk::pklog
