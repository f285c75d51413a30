// pklog activities: the record beside the log, one line an activity, by start.
#include <cmath>
#include <cstdio>
#include <ctime>

#include "pklog/activities/activity_store.hpp"
#include "pklog/commands/activity_import.hpp"
#include "pklog/formats/sport_names.hpp"

namespace pk::pklog {

namespace {

constexpr double kMetresPerMile = 1609.344;

}  // namespace

int runActivities(const CommandContext& context, const DayFilter& filter) {
  ActivityStore store(activityStorePath(context.logPath), false);
  // Only the year and the day number of a date bound the query, the same pair the store files a
  // day under; an absent date goes on as nullopt.
  const auto bound =
      [](const std::optional<DateInput>& date) -> std::optional<std::pair<int, DayNumber>> {
    if (!date) return std::nullopt;
    return std::pair<int, DayNumber>{date->year, date->day};
  };
  const std::vector<StoredActivity> activities =
      store.activities(bound(filter.from), bound(filter.to));
  context.out << "date        start  sport  miles  moving   elapsed  source\n";
  const auto clock = [](const std::optional<double>& seconds) {
    if (!seconds) return std::string("-");
    // Rounded to whole seconds before the split, so that a carry reaches the minutes and hours:
    // 3599.6 becomes 3600 and prints as 1:00:00, never as 0:59:60.
    const auto whole = static_cast<long long>(std::llround(*seconds));
    char text[32];
    std::snprintf(text, sizeof text, "%lld:%02lld:%02lld", whole / 3600, whole / 60 % 60,
                  whole % 60);
    return std::string(text);
  };
  for (const StoredActivity& stored : activities) {
    const Activity& a = stored.activity;
    // The clock time is worked out here, in the time zone of this run, whereas the date column is
    // text taken from the record as it stands.
    const auto moment = static_cast<std::time_t>(a.startUtc);
    std::tm local{};
    localtime_r(&moment, &local);
    // The dash stays when no distance was recorded; otherwise 5000 metres print as 3.11.
    char miles[32] = "-";
    if (a.metres) std::snprintf(miles, sizeof miles, "%.2f", *a.metres / kMetresPerMile);
    char line[160];
    // The source is streamed after this buffer rather than formatted into it, so a long path is
    // not cut at 160 bytes.
    std::snprintf(line, sizeof line, "%-10s  %02d:%02d  %-5s  %5s  %7s  %8s  ", stored.date.c_str(),
                  local.tm_hour, local.tm_min, std::string(sportWord(a.sport)).c_str(), miles,
                  clock(a.movingSeconds).c_str(), clock(a.elapsedSeconds).c_str());
    context.out << line << a.source << "\n";
  }
  return 0;
}

}  // namespace pk::pklog
