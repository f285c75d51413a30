// Chart words from the series alone, so that every picture of it says the same.
#include "pklog/pictures/plot_text.hpp"

#include <algorithm>
#include <cmath>

#include "pklog/basics/decimal_text.hpp"

namespace pk::pklog {

namespace {

// Gives the singular noun, to which plural() adds an "s". The return after the switch is reached
// only by a value outside the three named periods.
std::string_view periodName(PlotPeriod period) {
  switch (period) {
    case PlotPeriod::kDay:
      return "day";
    case PlotPeriod::kWeek:
      return "week";
    case PlotPeriod::kMonth:
      return "month";
  }
  return "";
}

std::string plural(std::size_t count, std::string_view noun) {
  return std::to_string(count) + " " + std::string(noun) + (count == 1 ? "" : "s");
}

}  // namespace

// Fills each line greedily, word by word. With a width of 10, "miles by week" becomes "miles by"
// and "week", since 8 + 1 + 4 is over 10. Empty text gives one empty line, so the result holds at
// least one element.
std::vector<std::string> wrappedLines(std::string_view text, std::size_t width) {
  std::vector<std::string> lines;
  std::string line;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find(' ', start);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view word = text.substr(start, end - start);
    // The 1 is the joining blank. Testing for an empty line first lets a word longer than the
    // width stand alone without an empty line before it.
    if (!line.empty() && line.size() + 1 + word.size() > width) {
      lines.push_back(line);
      line.clear();
    }
    if (!line.empty()) line += ' ';
    line += word;
    start = end + 1;
  }
  if (!line.empty() || lines.empty()) lines.push_back(line);
  return lines;
}

std::string valueText(double value) {
  // The bound keeps the cast within the range of long long. So 25 gives "25" and 25.5 gives
  // "25.5", while a whole number of 1e15 or more goes to fixedText.
  if (value == std::floor(value) && std::abs(value) < 1e15) {
    return std::to_string(static_cast<long long>(value));
  }
  return fixedText(value, 1);
}

std::string chartTitle(const PlotSeries& series) {
  std::string title(measureName(series.measure));
  // Shifts an ASCII letter to upper case, so the measure's name must be non-empty and begin with a
  // lower-case letter.
  title[0] = static_cast<char>(title[0] - 'a' + 'A');
  title += " by ";
  title += periodName(series.period);
  if (!series.points.empty()) title += ", " + isoDate(series.first) + " to " + isoDate(series.last);
  return title;
}

std::string chartDescription(const PlotSeries& series) {
  std::string text = drawnAsLine(series.measure) ? "Line chart of " : "Bar chart of ";
  text += std::string(measureName(series.measure)) + ", in " + valueAxisTitle(series);
  if (series.points.empty()) return text + ": no days to show.";
  text += ", from " + isoDate(series.first) + " to " + isoDate(series.last) + ": ";
  std::size_t recorded = 0;
  double lowest = 0, highest = 0, total = 0;
  for (const PlotPoint& point : series.points) {
    if (!point.value) continue;
    // The first recorded value replaces the starting 0, which would otherwise stay the lowest of
    // any positive values.
    lowest = recorded == 0 ? *point.value : std::min(lowest, *point.value);
    highest = recorded == 0 ? *point.value : std::max(highest, *point.value);
    total += *point.value;
    ++recorded;
  }
  const std::string_view period = periodName(series.period);
  text += plural(series.points.size(), period) + ", ";
  if (recorded == 0) return text + "none with " + std::string(measureName(series.measure)) + ".";
  text += std::to_string(recorded) + " with " + std::string(measureName(series.measure)) +
          "; lowest " + valueText(lowest) + ", highest " + valueText(highest);
  // Feel is a mean and a line shows levels, so adding up their periods would mean nothing.
  if (!drawnAsLine(series.measure) && series.measure != PlotMeasure::kFeel) {
    text += ", total " + valueText(total);
  }
  // Ends without a full stop, because both closing sentences below begin with one.
  if (series.target) text += ". A line marks the target: " + targetSentence(series);
  if (drawnAsLine(series.measure)) {
    return text +
           ". The line joins the periods with a value, a dot on each, and breaks only where "
           "more than a week passes without one.";
  }
  return text + ". Periods without a value are left as gaps.";
}

std::string targetSentence(const PlotSeries& series) {
  if (!series.target) return "";
  const TargetCount count = countTarget(series);
  return std::to_string(count.met) + " of " +
         plural(static_cast<std::size_t>(count.weeks), "week") + " reached the target of " +
         valueText(series.target->total) + " " + std::string(measureUnit(series.measure));
}

std::string valueAxisTitle(const PlotSeries& series) {
  std::string title(measureUnit(series.measure));
  if (series.period == PlotPeriod::kDay) return title;
  // Miles and time add up over a period and read "per week"; the other measures are averaged and
  // read ", mean of each week".
  const bool summed = series.measure == PlotMeasure::kMiles || series.measure == PlotMeasure::kTime;
  return title + (summed ? " per " : ", mean of each ") + std::string(periodName(series.period));
}

std::string timeAxisTitle(const PlotSeries& series) {
  switch (series.period) {
    case PlotPeriod::kDay:
      return "day";
    case PlotPeriod::kWeek:
      return "week (from Monday)";
    case PlotPeriod::kMonth:
      return "month";
  }
  return "";
}

}  // namespace pk::pklog
