// Two copies of a log and its archives merged in memory, record by record and year by year
// (record_merge.hpp): what each of our files must be written with, and the choices to report.
// A record of another year that leaves a place goes to its year's archive, merged there too.
#pragma once

#include <map>
#include <optional>
#include <vector>

#include "calendar/day_number.hpp"
#include "log/record_merge.hpp"
#include "log/record_years.hpp"

namespace pk {

inline constexpr int kMergeLogKey = 0;  // the log among a copy's files; an archive is its year

// One copy: its log's records and its archives', by key, and how its unstamped records are dated.
struct LogCopy {
  std::map<int, std::vector<RecordBytes>> files;
  LogDate stampsBegan{};
  std::optional<int> unstampedYear;
};

struct MergeChoice {
  int key;  // the file it was made in
  DayNumber day;
  RecordMerge merge;
  bool moved = false;  // a record of another year merged into its archive
};

struct MergePlan {
  // The records to write into each of our files, in order of day.
  std::map<int, std::vector<std::pair<DayNumber, RecordBytes>>> writes;
  // Every record that changes or was chosen, in order of file and day.
  std::vector<MergeChoice> choices;
  // Records of another year that found no place: their archive's record was of a third year.
  std::vector<MergeChoice> unplaced;
};

MergePlan planMerge(const LogCopy& ours, const LogCopy& theirs, const LogCopy* base);

// The year of a record at `day` of file `key` in `copy`: the log's by recordYear, an archive's
// its stamp's or the archive's own.
std::optional<int> yearInCopy(const LogCopy& copy, int key, DayNumber day,
                              const RecordBytes& bytes);

}  // namespace pk
