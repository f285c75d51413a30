// Days of activities. The sums are kept in metres and seconds and rounded once per day, so that
// a day of two runs is not off by the two roundings of its parts.
#include "pklog/activities/activity_days.hpp"

#include <cfenv>
#include <cmath>
#include <cstdlib>

#include "pklog/basics/pklog_error.hpp"
#include "pklog/formats/activity_times.hpp"

namespace pk::pklog {

namespace {

constexpr double kMetresPerMile = 1609.344;

std::int16_t rounded(double value, const std::string& label, const char* what) {
  // nearbyint rounds by the current mode, which pklog never changes from to-nearest-even.
  const double whole = std::nearbyint(value);
  if (!(whole >= -32768 && whole <= 32767)) {
    dataError(label + ": " + what + " " + std::to_string(whole) + " is more than a record holds");
  }
  return static_cast<std::int16_t>(whole);
}

}  // namespace

double countedSeconds(const Activity& activity, bool elapsed) {
  const std::optional<double>& first = elapsed ? activity.elapsedSeconds : activity.movingSeconds;
  const std::optional<double>& second = elapsed ? activity.movingSeconds : activity.elapsedSeconds;
  return first.value_or(second.value_or(0));
}

DaySum daySum(const std::vector<const Activity*>& activities, const DayCounting& counting,
              const std::string& label) {
  double metres = 0;
  double seconds = 0;
  for (const Activity* activity : activities) {
    metres += activity->metres.value_or(0);
    seconds += countedSeconds(*activity, counting.elapsed);
  }
  const double distance = metres / (counting.unit == LogUnit::kMiles ? kMetresPerMile : 1000.0);
  return DaySum{rounded(distance, label, counting.unit == LogUnit::kMiles ? "miles" : "km"),
                rounded(seconds / 60, label, "minutes")};
}

DateInput dayOfStart(std::int64_t startUtc, const YearRule& rule) {
  const LocalDate date = localDateOf(startUtc);
  std::string why;
  const std::optional<DateInput> day = readDate(isoText(date), rule, why);
  if (!day) dataError(isoText(date) + ": " + why);
  return *day;
}

bool ActivityStarts::has(const Activity& activity, std::size_t file) const {
  for (auto at = starts_.lower_bound(activity.startUtc - kSameStartSeconds);
       at != starts_.end() && at->first <= activity.startUtc + kSameStartSeconds; ++at) {
    const Entry& entry = at->second;
    if (entry.sport == activity.sport && (entry.file == kNoFile || entry.file != file)) return true;
  }
  return false;
}

}  // namespace pk::pklog
