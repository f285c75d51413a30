// Ours is opened to write only when theirs holds an activity ours lacks, so that a merge of two
// logs without records of activities makes none.
#include "pklog/commands/activity_merge.hpp"

#include <vector>

#include "pklog/activities/activity_days.hpp"
#include "pklog/activities/activity_store.hpp"

namespace pk::pklog {

std::size_t mergeActivityRecord(const std::string& ours, const std::string& theirs, bool dryRun) {
  ActivityStore other(theirs, false);
  if (!other.present()) return 0;
  const std::vector<StoredActivity> offered = other.activities();
  if (offered.empty()) return 0;
  std::vector<StoredActivity> missing;
  {
    ActivityStore own(ours, false);
    ActivityStarts starts;
    if (own.present()) {
      for (const StoredActivity& stored : own.activities())
        starts.add(stored.activity);
    }
    for (const StoredActivity& stored : offered)
      if (!starts.has(stored.activity)) missing.push_back(stored);
  }
  if (dryRun || missing.empty()) return missing.size();
  ActivityStore own(ours, true);
  own.begin();
  for (const StoredActivity& stored : missing) {
    own.add(stored);
    const std::optional<DayMark> theirMark = other.mark(stored.year, stored.day);
    if (theirMark && theirMark->written && !own.mark(stored.year, stored.day)) {
      own.setMark(*theirMark);
    }
  }
  own.commit();
  return missing.size();
}

}  // namespace pk::pklog
