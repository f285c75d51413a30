// Room pklog/pictures: the log's days drawn: charts as SVG and terminal blocks, the year's HTML
// report.
//
// One measure over a run of calendar days, and the same gathered into weeks or months: the values
// the charts and the report draw, with the days on which nothing was recorded kept as gaps.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "log/day_record.hpp"

namespace pk::pklog {

enum class PlotMeasure { kMiles, kTime, kFeel, kWeight };
enum class PlotPeriod { kDay, kWeek, kMonth };

std::optional<PlotMeasure> plotMeasureNamed(std::string_view name);  // miles, time, feel, weight
std::optional<PlotPeriod> plotPeriodNamed(std::string_view name);    // day, week, month

std::string_view measureName(PlotMeasure measure);  // "miles", "time", "feel", "weight"
// The unit an axis carries, in the README's words: miles, minutes, feel (1-10), pounds.
std::string_view measureUnit(PlotMeasure measure);
// Weight is a level, drawn as a line and gathered as a mean; the rest are bars, feel a mean too.
bool drawnAsLine(PlotMeasure measure);

// A calendar day and what the log holds for it; no record: the day was never written.
struct DatedRecord {
  std::chrono::sys_days date;
  std::optional<DayRecord> record;
};

// The measure's value on a day, or none when it was not recorded: a day never written, a feel or
// weight of 0 (neither has a 0; the diary stores 0 for a question left unanswered), and miles and
// time on a day that holds only a weight (a weigh-in, not a day of training). Otherwise a written
// day with 0 miles or 0 minutes is a rest day: a recorded 0.
std::optional<double> recordedValue(const std::optional<DayRecord>& record, PlotMeasure measure);

struct PlotPoint {
  std::chrono::sys_days start;  // the day, or the first day of the week or month
  std::optional<double> value;  // none: nothing recorded in it
};

// A total to reach each week, for miles or time by week: drawn as a line, and the weeks begun by
// `through` (today, in a year still running) counted against it.
struct WeeklyTarget {
  double total = 0;
  std::chrono::sys_days through{};
};

struct PlotSeries {
  PlotMeasure measure = PlotMeasure::kMiles;
  PlotPeriod period = PlotPeriod::kDay;
  std::vector<PlotPoint> points;
  std::chrono::sys_days first{};  // the range's first and last day, when it has any
  std::chrono::sys_days last{};
  std::optional<WeeklyTarget> target;
};

// Of the weeks begun by the target's day, how many reached its total.
struct TargetCount {
  int met = 0;
  int weeks = 0;
};
TargetCount countTarget(const PlotSeries& series);

// From days in date order with no day missing. Weeks start on Monday, months on the 1st; a week
// or month cut by the range's ends holds only the days inside it. Miles and time are summed over
// the recorded days of a period, feel and weight averaged.
PlotSeries plotSeries(const std::vector<DatedRecord>& days, PlotMeasure measure, PlotPeriod period);

// The first day after the period that starts on `start`: a whole week or month, as its slot on a
// chart stands for, even where the range cuts it.
std::chrono::sys_days periodEnd(std::chrono::sys_days start, PlotPeriod period);

std::string isoDate(std::chrono::sys_days day);                           // YYYY-MM-DD
std::string periodLabel(std::chrono::sys_days start, PlotPeriod period);  // 2026-03 for a month

}  // namespace pk::pklog
