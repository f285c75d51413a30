// An import of activities in four steps: every file read and checked (nothing is written if one
// is bad, unless --skip-bad); the activities already recorded, or read twice, dropped; the days
// they fall on summed again from all their activities; the days written as any import writes
// them. The record of activities changes in two transactions around the log's writes: first the
// new activities with each day's mark "to write", then "written" once the log holds the day. An
// import stopped in between leaves marks that the next one finds and mends.
#include "pklog/commands/activity_import.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <map>

#include "log/new_file.hpp"
#include "log/system_calls.hpp"
#include "pklog/activities/activity_store.hpp"
#include "pklog/basics/pklog_error.hpp"
#include "pklog/formats/activity_times.hpp"
#include "pklog/formats/contained_file.hpp"
#include "pklog/formats/directory_walk.hpp"
#include "pklog/formats/gzip_input.hpp"
#include "pklog/formats/sport_names.hpp"

namespace pk::pklog {

namespace {

struct Gathered {
  std::vector<Activity> activities;
  std::vector<std::size_t> fileOf;  // each activity's file, counted from 0
  std::vector<std::string> undated;
  std::size_t files = 0;
  std::size_t skipped = 0;     // damaged, with --skip-bad
  std::size_t passedOver = 0;  // in a directory, neither activities nor a site's CSV
};

// The file a site's CSV row names, inside the CSV's folder: its activities, or none when it is
// not there. A row's sport stands where the file names none (a GPX track without a type).
std::optional<ActivityReading> namedFile(const std::string& folder, const std::string& relative,
                                         const std::string& csv, const Activity& row,
                                         const ActivityReadOptions& read) {
  const int fd = openInside(folder, relative, csv);
  if (fd < 0) return std::nullopt;
  const std::string path = folder == "." ? relative : folder + "/" + relative;
  ActivityInput input(std::make_unique<InputFile>(fd, path, kActivityFileLimit), path);
  LookaheadSource ahead(input);
  const std::optional<ActivityFileKind> kind = activityKindOf(input, ahead);
  if (!kind || *kind == ActivityFileKind::kSiteCsv) {
    dataError(csv + ": \"" + relative + "\": not a FIT, TCX or GPX file");
  }
  ActivityReading reading = readActivityFile(ahead, *kind, path, read);
  for (Activity& activity : reading.activities) {
    if (activity.sportName.empty()) {
      activity.sport = row.sport;
      activity.sportName = row.sportName;
    }
  }
  return reading;
}

void readInto(Gathered& gathered, TextSource& source, ActivityFileKind kind,
              const std::string& name, const std::optional<std::string>& folder,
              const ImportOptions& options, const CommandContext& context) {
  const ActivityReadOptions read{options.activities.firstSport.value_or(Sport::Run),
                                 options.activities.distanceUnit};
  const auto skipped = [&](const PklogError& error) {
    if (!options.activities.skipBad || error.status != kDataStatus) throw error;
    ++gathered.skipped;
    context.err << "pklog: skipped: " << error.message << "\n";
  };
  ActivityReading reading;
  try {
    reading = readActivityFile(source, kind, name, read);
  } catch (const PklogError& error) {
    skipped(error);
    return;
  }
  const std::size_t file = gathered.files++;
  for (std::string& message : reading.undated)
    gathered.undated.push_back(std::move(message));
  for (std::size_t a = 0; a < reading.activities.size(); ++a) {
    // A site's export names each activity's file beside it: the watch's own numbers, read
    // there where it is, rather than the row's rounded ones.
    const std::string named = a < reading.namedFiles.size() ? reading.namedFiles[a] : "";
    std::optional<ActivityReading> fromFile;
    if (!named.empty() && folder) {
      try {
        fromFile = namedFile(*folder, named, name, reading.activities[a], read);
      } catch (const PklogError& error) {
        skipped(error);  // the row's own numbers stand for the damaged file
      }
    }
    if (!fromFile) {
      gathered.activities.push_back(std::move(reading.activities[a]));
      gathered.fileOf.push_back(file);
      continue;
    }
    for (Activity& activity : fromFile->activities) {
      gathered.activities.push_back(std::move(activity));
      gathered.fileOf.push_back(file);
    }
    for (std::string& message : fromFile->undated)
      gathered.undated.push_back(std::move(message));
  }
}

Gathered gather(const CommandContext& context, const ImportOptions& options,
                const std::optional<OpenedActivityFile>& given) {
  Gathered gathered;
  if (given) {
    const std::optional<std::string> folder =
        options.source == "-" ? std::nullopt
                              : std::optional<std::string>(directoryOf(options.source));
    readInto(gathered, given->source, given->kind, given->name, folder, options, context);
    return gathered;
  }
  const WalkCount count = walkDirectory(options.source, [&](int fd, const std::string& path) {
    std::optional<ActivityFileKind> kind;
    std::unique_ptr<ActivityInput> input;
    std::unique_ptr<LookaheadSource> ahead;
    try {
      input = std::make_unique<ActivityInput>(
          std::make_unique<InputFile>(fd, path, kActivityFileLimit), path);
      ahead = std::make_unique<LookaheadSource>(*input);
      kind = activityKindOf(*input, *ahead);
    } catch (const PklogError& error) {
      if (!options.activities.skipBad || error.status != kDataStatus) throw;
      ++gathered.skipped;
      context.err << "pklog: skipped: " << error.message << "\n";
      return;
    }
    if (!kind) {
      ++gathered.passedOver;
      return;
    }
    readInto(gathered, *ahead, *kind, path, directoryOf(path), options, context);
  });
  gathered.passedOver += count.passedOver;
  if (gathered.files == 0 && gathered.skipped == 0) {
    dataError(options.source + ": is a directory with no activity file in it");
  }
  return gathered;
}

std::string countText(std::size_t n, const char* one, const char* many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

using DayKey = std::pair<int, DayNumber>;

constexpr double kMetresPerMile = 1609.344;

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
  Gathered gathered = gather(context, options, given);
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

int runActivities(const CommandContext& context, const DayFilter& filter) {
  ActivityStore store(activityStorePath(context.logPath), false);
  const auto bound = [](const std::optional<DateInput>& date) -> std::optional<DayKey> {
    if (!date) return std::nullopt;
    return DayKey{date->year, date->day};
  };
  const std::vector<StoredActivity> activities =
      store.activities(bound(filter.from), bound(filter.to));
  context.out << "date        start  sport  miles  moving   elapsed  source\n";
  const auto clock = [](const std::optional<double>& seconds) {
    if (!seconds) return std::string("-");
    const auto whole = static_cast<long long>(std::llround(*seconds));
    char text[32];
    std::snprintf(text, sizeof text, "%lld:%02lld:%02lld", whole / 3600, whole / 60 % 60,
                  whole % 60);
    return std::string(text);
  };
  for (const StoredActivity& stored : activities) {
    const Activity& a = stored.activity;
    const auto moment = static_cast<std::time_t>(a.startUtc);
    std::tm local{};
    localtime_r(&moment, &local);
    char miles[32] = "-";
    if (a.metres) std::snprintf(miles, sizeof miles, "%.2f", *a.metres / kMetresPerMile);
    char line[160];
    std::snprintf(line, sizeof line, "%-10s  %02d:%02d  %-5s  %5s  %7s  %8s  ", stored.date.c_str(),
                  local.tm_hour, local.tm_min, std::string(sportWord(a.sport)).c_str(), miles,
                  clock(a.movingSeconds).c_str(), clock(a.elapsedSeconds).c_str());
    context.out << line << a.source << "\n";
  }
  return 0;
}

}  // namespace pk::pklog
