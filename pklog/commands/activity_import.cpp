// An import of activities in four steps: every file read and checked (nothing is written if one
// is bad, unless --skip-bad); the activities already recorded, or read twice, dropped; the days
// they fall on summed again from all their activities; the days written as any import writes
// them. The record of activities changes in two transactions around the log's writes: first the
// new activities with each day's mark "to write", then "written" once the log holds the day. An
// import stopped in between leaves marks that the next one finds and mends.
#include "pklog/commands/activity_import.hpp"

#include <map>

#include "pklog/activities/activity_store.hpp"
#include "pklog/basics/pklog_error.hpp"
#include "pklog/commands/activity_gathering.hpp"
#include "pklog/formats/activity_times.hpp"

namespace pk::pklog {

namespace {

std::string countText(std::size_t n, const char* one, const char* many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

using DayKey = std::pair<int, DayNumber>;

// A day to write: its activities (those recorded before and the new ones), its mark.
struct PlannedDay {
  DayKey key;
  std::string date;
  std::vector<Activity> recorded;
  std::vector<Activity> added;
  std::optional<DayMark> mark;
  DaySum sum;
};

bool sameValues(const DayRecord& record, std::int16_t miles, std::int16_t time) {
  return record.miles == miles && record.time == time;
}

}  // namespace

int runActivityImport(const CommandContext& context, const ImportOptions& options,
                      const std::optional<OpenedActivityFile>& given) {
  Gathered gathered = gatherActivities(context, options, given);
  const ActivityOptions& chosen = options.activities;
  const std::string storePath = activityStorePath(context.logPath);

  // The record as it is: what is known already, and the days an earlier import left unwritten.
  std::vector<StoredActivity> known;
  std::vector<DayMark> unwritten;
  {
    ActivityStore store(storePath, false);
    known = store.activities();
    unwritten = store.unwrittenDays();
  }
  ActivityStarts knownStarts;
  for (const StoredActivity& stored : known)
    knownStarts.add(stored.activity);

  std::size_t otherSport = 0, already = 0, twice = 0;
  std::map<DayKey, PlannedDay> days;
  ActivityStarts takenStarts;  // this import's, to find one read twice
  std::size_t added = 0;
  for (std::size_t a = 0; a < gathered.activities.size(); ++a) {
    Activity& activity = gathered.activities[a];
    if (!chosen.sports.empty() && !chosen.sports.contains(activity.sport)) {
      ++otherSport;
      continue;
    }
    if (knownStarts.has(activity)) {
      ++already;
      continue;
    }
    if (takenStarts.has(activity, gathered.fileOf[a])) {
      ++twice;
      continue;
    }
    takenStarts.add(activity, gathered.fileOf[a]);
    ++added;
    const DateInput day = dayOfStart(activity.startUtc, context.rule);
    PlannedDay& planned = days[{day.year, day.day}];
    planned.key = {day.year, day.day};
    planned.date = isoText(localDateOf(activity.startUtc));
    planned.added.push_back(std::move(activity));
  }
  for (const DayMark& mark : unwritten)
    days[{mark.year, mark.day}].key = {mark.year, mark.day};

  std::vector<PlannedDay*> order;
  {
    ActivityStore store(storePath, false);
    for (auto& [key, planned] : days) {
      for (StoredActivity& stored : store.activitiesOf(key.first, key.second)) {
        if (planned.date.empty()) planned.date = stored.date;
        planned.recorded.push_back(std::move(stored.activity));
      }
      planned.mark = store.mark(key.first, key.second);
      std::vector<const Activity*> all;
      for (const Activity& a : planned.recorded)
        all.push_back(&a);
      for (const Activity& a : planned.added)
        all.push_back(&a);
      planned.sum = daySum(all, chosen.counting, planned.date);
      order.push_back(&planned);
    }
  }

  context.out << countText(gathered.activities.size(), "activity", "activities") << " in "
              << countText(gathered.files, "file", "files") << ": " << added << " new, " << already
              << " already imported";
  if (twice > 0) context.out << ", " << twice << " read twice";
  if (otherSport > 0)
    context.out << ", " << countText(otherSport, "of another sport", "of other sports");
  if (!gathered.undated.empty()) context.out << ", " << gathered.undated.size() << " without a day";
  if (gathered.skipped > 0)
    context.out << "; " << countText(gathered.skipped, "damaged file", "damaged files")
                << " skipped";
  if (gathered.passedOver > 0)
    context.out << "; " << countText(gathered.passedOver, "other file", "other files")
                << " passed over";
  context.out << "\n";
  for (const std::string& message : gathered.undated)
    context.err << "pklog: note: " << message << "\n";

  DayWrites writes;
  writes.dryRun = options.dryRun;
  writes.overwrite = options.overwrite;
  writes.listWrites = true;
  for (const PlannedDay* planned : order) {
    writes.rows.push_back(ImportRow{0, planned->key.second, planned->sum.miles,
                                    planned->sum.minutes, std::nullopt, std::nullopt,
                                    planned->key.first});
  }
  for (std::size_t r = 0; r < order.size() && !options.force; ++r) {
    if (order[r]->added.empty()) continue;
    if (const auto why = implausibility(context, writes.rows[r])) {
      dataError(order[r]->added.front().source + ": " + *why + kForceHint);
    }
  }
  // A day is the import's own while the log holds what an import last wrote there (or, not yet
  // written, what it held before); otherwise it was changed by hand.
  writes.judge = [&](const DayRecord& current, const ImportRow& row) {
    const auto found = days.find({row.year, row.day});
    const std::optional<DayMark>& mark = found->second.mark;
    if (withRow(current, row) == current) return Outcome::kUnchanged;
    if (!mark) return outcomeOf(current, row, options.overwrite);
    const bool own = sameValues(current, mark->miles, mark->time) ||
                     (!mark->written && sameValues(current, mark->milesBefore, mark->timeBefore));
    return own || options.overwrite ? Outcome::kWrite : Outcome::kConflict;
  };
  writes.beforeWriting = [&](const std::vector<DayRecord>& current,
                             const std::vector<Outcome>& planned) {
    if (order.empty()) return;  // nothing new: no record made for it
    ActivityStore store(storePath, true);
    store.begin();
    for (std::size_t r = 0; r < order.size(); ++r) {
      if (planned[r] == Outcome::kConflict) continue;
      for (const Activity& activity : order[r]->added) {
        // Its own date: February 29th's counts toward the record it shares with March 1st.
        store.add(StoredActivity{activity, order[r]->key.first, order[r]->key.second,
                                 isoText(localDateOf(activity.startUtc))});
      }
      store.setMark(DayMark{order[r]->key.first, order[r]->key.second, order[r]->sum.miles,
                            order[r]->sum.minutes, false, current[r].miles, current[r].time});
    }
    store.commit();
  };
  std::vector<Outcome> done;
  writes.done = &done;
  const int status = writeDays(context, writes);
  if (!options.dryRun && !order.empty()) {
    ActivityStore store(storePath, true);
    store.begin();
    for (std::size_t r = 0; r < order.size(); ++r) {
      if (done[r] == Outcome::kConflict) continue;
      store.setMark(DayMark{order[r]->key.first, order[r]->key.second, order[r]->sum.miles,
                            order[r]->sum.minutes, true, 0, 0});
    }
    store.commit();
  }
  return status;
}

}  // namespace pk::pklog
