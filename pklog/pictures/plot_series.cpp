// Gathering days into weeks and months, summed or averaged as each measure reads.
#include "pklog/pictures/plot_series.hpp"

#include <cstdio>

namespace pk::pklog {

using std::chrono::sys_days;

// Turns a run of dated day records into one point per day, week or month of a chosen measure.
// plotSeries asks periodStart which period a day falls in and gathers what recordedValue yields
// for it, leaving a period without a value as a gap. periodEnd, periodLabel and countTarget then
// work from the start dates of those points. The target is not set here: a series leaves
// plotSeries without one, and countTarget returns zeros until the caller fills it in.
std::optional<PlotMeasure> plotMeasureNamed(std::string_view name) {
  if (name == "miles") return PlotMeasure::kMiles;
  if (name == "time") return PlotMeasure::kTime;
  if (name == "feel") return PlotMeasure::kFeel;
  if (name == "weight") return PlotMeasure::kWeight;
  return std::nullopt;
}

std::optional<PlotPeriod> plotPeriodNamed(std::string_view name) {
  if (name == "day") return PlotPeriod::kDay;
  if (name == "week") return PlotPeriod::kWeek;
  if (name == "month") return PlotPeriod::kMonth;
  return std::nullopt;
}

std::string_view measureName(PlotMeasure measure) {
  switch (measure) {
    case PlotMeasure::kMiles:
      return "miles";
    case PlotMeasure::kTime:
      return "time";
    case PlotMeasure::kFeel:
      return "feel";
    case PlotMeasure::kWeight:
      return "weight";
  }
  return "";
}

std::string_view measureUnit(PlotMeasure measure) {
  switch (measure) {
    case PlotMeasure::kMiles:
      return "miles";
    case PlotMeasure::kTime:
      return "minutes";
    case PlotMeasure::kFeel:
      return "feel (1-10)";
    case PlotMeasure::kWeight:
      return "pounds";
  }
  return "";
}

bool drawnAsLine(PlotMeasure measure) {
  return measure == PlotMeasure::kWeight;
}

std::optional<double> recordedValue(const std::optional<DayRecord>& record, PlotMeasure measure) {
  // A record equal to a blank one counts as unwritten for every measure, so it becomes a gap and
  // not a 0.
  if (!record || *record == DayRecord{}) return std::nullopt;
  switch (measure) {
    case PlotMeasure::kMiles:
    case PlotMeasure::kTime:
      // All three must be 0 for a gap: 0 miles and 0 minutes with a feel of 6 still returns 0, a
      // rest day.
      if (record->miles == 0 && record->time == 0 && record->feel == 0) return std::nullopt;
      return measure == PlotMeasure::kMiles ? record->miles : record->time;
    case PlotMeasure::kFeel:
      if (record->feel == 0) return std::nullopt;
      return record->feel;
    case PlotMeasure::kWeight:
      if (record->weight == 0) return std::nullopt;
      return record->weight;
  }
  return std::nullopt;
}

namespace {

sys_days periodStart(sys_days day, PlotPeriod period) {
  using namespace std::chrono;
  switch (period) {
    case PlotPeriod::kDay:
      return day;
    case PlotPeriod::kWeek:
      // Subtracting weekdays gives 0 to 6 days, wrapping round the week: Sunday 2026-03-08 is 6
      // days past Monday and goes back to 2026-03-02.
      return day - (weekday{day} - Monday);
    case PlotPeriod::kMonth: {
      const year_month_day date{day};
      return date.year() / date.month() / 1;
    }
  }
  return day;
}

bool summed(PlotMeasure measure) {
  return measure == PlotMeasure::kMiles || measure == PlotMeasure::kTime;
}

}  // namespace

PlotSeries plotSeries(const std::vector<DatedRecord>& days, PlotMeasure measure,
                      PlotPeriod period) {
  PlotSeries series;
  series.measure = measure;
  series.period = period;
  double total = 0;
  int recorded = 0;
  auto close = [&] {
    if (series.points.empty()) return;
    // The mean is over recorded days, not calendar days: weights of 150 and 152 in a week give
    // 151. With none recorded the value stays empty, which also avoids dividing by 0.
    if (recorded > 0) series.points.back().value = summed(measure) ? total : total / recorded;
    total = 0;
    recorded = 0;
  };
  for (const DatedRecord& day : days) {
    const sys_days start = periodStart(day.date, period);
    // Only the last point is compared, which is why the days must come in date order.
    if (series.points.empty() || series.points.back().start != start) {
      // Must run before the push, because it writes into the last point.
      close();
      series.points.push_back(PlotPoint{start, std::nullopt});
    }
    if (const std::optional<double> value = recordedValue(day.record, measure)) {
      total += *value;
      ++recorded;
    }
  }
  // No later day closes the final period, so it is closed here.
  close();
  if (!days.empty()) {
    series.first = days.front().date;
    series.last = days.back().date;
  }
  return series;
}

sys_days periodEnd(sys_days start, PlotPeriod period) {
  using namespace std::chrono;
  switch (period) {
    case PlotPeriod::kDay:
      return start + days{1};
    case PlotPeriod::kWeek:
      return start + days{7};
    case PlotPeriod::kMonth:
      // Relies on `start` being the 1st, a day that exists in every month.
      return sys_days{year_month_day{start} + months{1}};
  }
  return start + days{1};
}

TargetCount countTarget(const PlotSeries& series) {
  TargetCount count;
  if (!series.target) return count;
  for (const PlotPoint& point : series.points) {
    // A week starting on `through` itself still counts. A gap week counts too, as not met: 20, 15
    // and none against a total of 20 give 1 of 3.
    if (point.start > series.target->through) break;
    ++count.weeks;
    if (point.value && *point.value >= series.target->total) ++count.met;
  }
  return count;
}

std::string isoDate(sys_days day) {
  const std::chrono::year_month_day date{day};
  char text[32];
  std::snprintf(text, sizeof text, "%04d-%02u-%02u", static_cast<int>(date.year()),
                static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()));
  return text;
}

std::string periodLabel(sys_days start, PlotPeriod period) {
  std::string text = isoDate(start);
  if (period == PlotPeriod::kMonth) text.resize(7);
  return text;
}

}  // namespace pk::pklog
