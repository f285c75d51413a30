// The SVG chart read back by an XML parser and checked against the data for a table of ranges and
// shapes, then rendered by librsvg, which must take every one of them without a word.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "pklog/pictures/plot_series.hpp"
#include "pklog/pictures/plot_svg.hpp"
#include "pklog/pictures/plot_text.hpp"
#include "tests/pklog/plot_days.hpp"
#include "tests/pklog/svg_elements.hpp"
#include "tests/support/pipe_run.hpp"
#include "tests/support/temp_dir.hpp"

namespace pk::test {
namespace {

using namespace std::chrono;
using pklog::DatedRecord;
using pklog::PlotMeasure;
using pklog::PlotPeriod;

// The tests here turn day records into a series with plotSeries, draw it with plotSvg, and read
// the picture back to compare it with figures written by hand or worked out from the data. The
// table from chartCases serves two tests: one parses the SVG and checks its content, the other
// hands the same pictures to rsvg-convert. The remaining tests build narrower ranges of their own
// for date ticks, breaks in the weight line, the weight scale, the weekly target and weekly means.
// Positions are worked out from the drawn frame and tick elements, so they hold for whatever
// margins the chart uses.
constexpr std::optional<int> kGap = std::nullopt;

// Builds consecutive days from `first`, as milesFrom does, but with the number placed in the
// weight field. An empty entry leaves the day without a record, while a 0 makes a record with 3
// miles and no weight. The two take different paths into the series and must both end as a day
// without a point.
std::vector<DatedRecord> weightsFrom(sys_days first,
                                     const std::vector<std::optional<int>>& pounds) {
  std::vector<DatedRecord> days;
  for (std::size_t i = 0; i < pounds.size(); ++i) {
    std::optional<DayRecord> record;
    // A weight of 0 on a day with miles: the weight was not given that day.
    if (pounds[i]) record = DayRecord{3, static_cast<std::int16_t>(*pounds[i]), 0, 0};
    days.push_back(DatedRecord{first + std::chrono::days{static_cast<int>(i)}, record});
  }
  return days;
}

// Gives the ISO date of each of `count` days in order. These are the period names expected when
// the chart is drawn by day, one per slot, including days that have no value.
std::vector<std::string> dayLabels(sys_days first, int count) {
  std::vector<std::string> labels;
  for (int i = 0; i < count; ++i)
    labels.push_back(pklog::isoDate(first + std::chrono::days{i}));
  return labels;
}

// One row of the shared table: what to draw and what must be found in the picture. The expected
// part holds the period names in slot order, the values keyed by those names, whether the values
// are drawn as a line (true for the weight cases), and the text of the unit.
struct ChartCase {
  const char* name;
  std::vector<DatedRecord> days;
  PlotMeasure measure;
  PlotPeriod period;
  ExpectedChart expected;
};

// Builds the table afresh on each call, so the tests that use it share no state. A period listed
// among the names but missing from the values is a gap, which must stay distinct from a period
// whose value is 0.
std::vector<ChartCase> chartCases() {
  const sys_days march1 = 2026y / March / 1;
  std::vector<ChartCase> cases;
  cases.push_back(
      {"empty range", {}, PlotMeasure::kMiles, PlotPeriod::kDay, {{}, {}, false, "miles"}});
  cases.push_back({"one day",
                   milesFrom(march1, {5}),
                   PlotMeasure::kMiles,
                   PlotPeriod::kDay,
                   {{"2026-03-01"}, {{"2026-03-01", 5}}, false, "miles"}});
  cases.push_back({"nothing recorded",
                   milesFrom(march1, {kGap, kGap, kGap}),
                   PlotMeasure::kMiles,
                   PlotPeriod::kDay,
                   {dayLabels(march1, 3), {}, false, "miles"}});
  // Three recorded zeros and a gap: the scale has no spread to work from, and the zeros must still
  // appear as values while 2026-03-03 must not.
  cases.push_back({"all zero",
                   milesFrom(march1, {0, 0, kGap, 0}),
                   PlotMeasure::kMiles,
                   PlotPeriod::kDay,
                   {dayLabels(march1, 4),
                    {{"2026-03-01", 0}, {"2026-03-02", 0}, {"2026-03-04", 0}},
                    false,
                    "miles"}});
  cases.push_back({"negatives and gaps",
                   milesFrom(march1, {-3, 4, kGap, -7, 0}),
                   PlotMeasure::kMiles,
                   PlotPeriod::kDay,
                   {dayLabels(march1, 5),
                    {{"2026-03-01", -3}, {"2026-03-02", 4}, {"2026-03-04", -7}, {"2026-03-05", 0}},
                    false,
                    "miles"}});
  // The ends of the 16-bit range side by side with a 1, so the scale has to span 65535 miles
  // without losing the small bar.
  cases.push_back({"extremes",
                   milesFrom(march1, {-32768, 32767, 1}),
                   PlotMeasure::kMiles,
                   PlotPeriod::kDay,
                   {dayLabels(march1, 3),
                    {{"2026-03-01", -32768}, {"2026-03-02", 32767}, {"2026-03-03", 1}},
                    false,
                    "miles"}});
  // Fri 2025-12-26 to Tue 2026-01-06: three weeks from Monday, the first and last cut short.
  cases.push_back({"weeks across the year's turn",
                   milesFrom(2025y / December / 26, {1, 2, 3, 4, kGap, 6, 7, 8, 9, 10, 11, kGap}),
                   PlotMeasure::kMiles,
                   PlotPeriod::kWeek,
                   {{"2025-12-22", "2025-12-29", "2026-01-05"},
                    {{"2025-12-22", 6}, {"2025-12-29", 44}, {"2026-01-05", 11}},
                    false,
                    "miles per week"}});
  // A month of the largest miles and one of the smallest: sums far beyond a record's range.
  {
    // January gets 31 days of 32767 and February 28 days of -32768, so the sums are 1015777 and
    // -917504. An accumulator of a record's own 16-bit width would overflow on the second day.
    std::vector<std::optional<int>> miles(31, 32767);
    miles.insert(miles.end(), 28, -32768);
    cases.push_back({"months of extremes",
                     milesFrom(2026y / January / 1, miles),
                     PlotMeasure::kMiles,
                     PlotPeriod::kMonth,
                     {{"2026-01", "2026-02"},
                      {{"2026-01", 31.0 * 32767}, {"2026-02", 28.0 * -32768}},
                      false,
                      "miles per month"}});
  }
  // Two kinds of missing weight in one range: 03-02 has no record, and 03-04 has a record whose
  // weight is 0. Neither may appear among the values, and a 0 taken literally would drag the scale
  // down to zero pounds.
  cases.push_back(
      {"weight line with gaps",
       weightsFrom(march1, {160, kGap, 158, 0, 157, 157}),
       PlotMeasure::kWeight,
       PlotPeriod::kDay,
       {dayLabels(march1, 6),
        {{"2026-03-01", 160}, {"2026-03-03", 158}, {"2026-03-05", 157}, {"2026-03-06", 157}},
        true,
        "pounds"}});
  {
    // A day with only a weight is no rest day: nothing on the miles chart; one with a feel is.
    std::vector<DatedRecord> days = milesFrom(march1, {4, kGap, kGap});
    // The second day has a weight but neither miles nor a feel, so it yields no value. The third
    // has a feel of 6 and 0 miles, so it yields a bar of 0. Treating them alike would either
    // invent a rest day or lose one.
    days[1].record = DayRecord{0, 158, 0, 0};
    days[2].record = DayRecord{0, 0, 0, 6};
    cases.push_back(
        {"a weigh-in beside a rest day",
         days,
         PlotMeasure::kMiles,
         PlotPeriod::kDay,
         {dayLabels(march1, 3), {{"2026-03-01", 4}, {"2026-03-03", 0}}, false, "miles"}});
  }
  // A single point gives no range to scale by, and here it also sits at the lowest value a 16-bit
  // weight can hold, so any widening of the scale has to go below that.
  cases.push_back({"one weight",
                   weightsFrom(march1, {-32768}),
                   PlotMeasure::kWeight,
                   PlotPeriod::kDay,
                   {{"2026-03-01"}, {{"2026-03-01", -32768}}, true, "pounds"}});
  {
    // Four hundred days: bars narrower than a pixel still keep to their slots.
    std::vector<std::optional<int>> miles;
    ExpectedChart expected{dayLabels(2025y / December / 1, 400), {}, false, "miles"};
    // Every third day is a gap and the others cycle through 0 to 16. Day 17, for instance, is no
    // gap and has 17 % 17 = 0, which makes it a recorded zero.
    for (int i = 0; i < 400; ++i) {
      miles.push_back(i % 3 == 0 ? kGap : std::optional<int>(i % 17));
      // The condition asks whether the optional holds something, not whether the number is
      // nonzero, so recorded zeros do enter the expected values. The names and the days share the
      // index i, which ties each value to its date.
      if (miles.back()) expected.values[expected.periods[static_cast<std::size_t>(i)]] = i % 17;
    }
    cases.push_back({"four hundred days", milesFrom(2025y / December / 1, miles),
                     PlotMeasure::kMiles, PlotPeriod::kDay, expected});
  }
  return cases;
}

// The expected values are literals or computed without plotSeries, so this checks the grouping
// into periods as well as the drawing.
TEST(PlotSvg, GeometryMatchesTheData) {
  for (const ChartCase& c : chartCases()) {
    SCOPED_TRACE(c.name);
    const std::string svg = pklog::plotSvg(pklog::plotSeries(c.days, c.measure, c.period));
    EXPECT_TRUE(chartMatches(svg, c.expected));
  }
}

// Ticks on calendar boundaries, the kind chosen by the range and the width: each tick's place
// where its day falls (the middle of its own day's or period's slot, or inside a week for a
// month's start), its label, and room between neighbouring labels at a plausible glyph width.
TEST(PlotSvg, DateTicksFallOnCalendarBoundaries) {
  // Range, period and width together decide the kind of tick. The same 365 days by day expect
  // twelve month starts at a width of 960 but four quarters at 320. The lists are compared whole
  // and in order, so an extra tick fails just as a missing one does.
  const struct {
    const char* name;
    sys_days first;
    int days;
    PlotPeriod period;
    double width;
    std::vector<std::string> dates;   // ISO dates of the ticks, or one date and a step...
    std::vector<std::string> labels;  // ...and their labels
  } cases[] = {
      {"one day", 2026y / March / 14, 1, PlotPeriod::kDay, 960, {"2026-03-14"}, {"Mar 14"}},
      {"three weeks: Mondays",
       2026y / March / 1,
       21,
       PlotPeriod::kDay,
       960,
       {"2026-03-02", "2026-03-09", "2026-03-16"},
       {"Mar 2", "Mar 9", "Mar 16"}},
      {"a month: Mondays",
       2026y / March / 1,
       31,
       PlotPeriod::kDay,
       960,
       {"2026-03-02", "2026-03-09", "2026-03-16", "2026-03-23", "2026-03-30"},
       {"Mar 2", "Mar 9", "Mar 16", "Mar 23", "Mar 30"}},
      {"ten days: each day",
       2026y / March / 5,
       10,
       PlotPeriod::kDay,
       960,
       {"2026-03-05", "2026-03-06", "2026-03-07", "2026-03-08", "2026-03-09", "2026-03-10",
        "2026-03-11", "2026-03-12", "2026-03-13", "2026-03-14"},
       {"Mar 5", "Mar 6", "Mar 7", "Mar 8", "Mar 9", "Mar 10", "Mar 11", "Mar 12", "Mar 13",
        "Mar 14"}},
      {"a year: month starts",
       2026y / January / 1,
       365,
       PlotPeriod::kDay,
       960,
       {"2026-01-01", "2026-02-01", "2026-03-01", "2026-04-01", "2026-05-01", "2026-06-01",
        "2026-07-01", "2026-08-01", "2026-09-01", "2026-10-01", "2026-11-01", "2026-12-01"},
       {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"}},
      {"a year on a phone's width: quarters",
       2026y / January / 1,
       365,
       PlotPeriod::kDay,
       320,
       {"2026-01-01", "2026-04-01", "2026-07-01", "2026-10-01"},
       {"Jan", "Apr", "Jul", "Oct"}},
      {"400 days: month starts, the year at its change",
       2025y / December / 1,
       400,
       PlotPeriod::kDay,
       960,
       {"2025-12-01", "2026-01-01", "2026-02-01", "2026-03-01", "2026-04-01", "2026-05-01",
        "2026-06-01", "2026-07-01", "2026-08-01", "2026-09-01", "2026-10-01", "2026-11-01",
        "2026-12-01", "2027-01-01"},
       {"Dec", "Jan 2026", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov",
        "Dec", "Jan 2027"}},
      {"three years: quarters",
       2024y / January / 1,
       1096,
       PlotPeriod::kDay,
       960,
       {"2024-01-01", "2024-04-01", "2024-07-01", "2024-10-01", "2025-01-01", "2025-04-01",
        "2025-07-01", "2025-10-01", "2026-01-01", "2026-04-01", "2026-07-01", "2026-10-01"},
       {"Jan", "Apr", "Jul", "Oct", "Jan 2025", "Apr", "Jul", "Oct", "Jan 2026", "Apr", "Jul",
        "Oct"}},
      {"twelve years: years",
       2014y / March / 1,
       4000,
       PlotPeriod::kDay,
       960,
       {"2015-01-01", "2016-01-01", "2017-01-01", "2018-01-01", "2019-01-01", "2020-01-01",
        "2021-01-01", "2022-01-01", "2023-01-01", "2024-01-01", "2025-01-01"},
       {"2015", "2016", "2017", "2018", "2019", "2020", "2021", "2022", "2023", "2024", "2025"}},
      {"the year's turn: Mondays",
       2025y / December / 20,
       25,
       PlotPeriod::kDay,
       960,
       {"2025-12-22", "2025-12-29", "2026-01-05", "2026-01-12"},
       {"Dec 22", "Dec 29", "Jan 5, 2026", "Jan 12"}},
      {"a year by week: month starts inside the weeks",
       2026y / January / 1,
       365,
       PlotPeriod::kWeek,
       960,
       {"2026-01-01", "2026-02-01", "2026-03-01", "2026-04-01", "2026-05-01", "2026-06-01",
        "2026-07-01", "2026-08-01", "2026-09-01", "2026-10-01", "2026-11-01", "2026-12-01"},
       {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"}},
      {"three weeks by week from a Wednesday: each week's Monday",
       2026y / March / 4,
       21,
       PlotPeriod::kWeek,
       960,
       {"2026-03-02", "2026-03-09", "2026-03-16", "2026-03-23"},
       {"Mar 2", "Mar 9", "Mar 16", "Mar 23"}},
      {"three years by month: quarters",
       2024y / January / 1,
       1096,
       PlotPeriod::kMonth,
       960,
       {"2024-01-01", "2024-04-01", "2024-07-01", "2024-10-01", "2025-01-01", "2025-04-01",
        "2025-07-01", "2025-10-01", "2026-01-01", "2026-04-01", "2026-07-01", "2026-10-01"},
       {"Jan", "Apr", "Jul", "Oct", "Jan 2025", "Apr", "Jul", "Oct", "Jan 2026", "Apr", "Jul",
        "Oct"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Every day gets the same 4 miles, because only the time axis matters here. The series is kept
    // in a variable since its period starts are needed below to work out where each tick belongs.
    const pklog::PlotSeries series = pklog::plotSeries(
        milesFrom(c.first, std::vector<std::optional<int>>(static_cast<std::size_t>(c.days), 4)),
        PlotMeasure::kMiles, c.period);
    std::string error;
    const auto elements =
        parseSvg(pklog::plotSvg(series, true, pklog::SvgChartLayout{c.width, 420, "chart"}), error);
    ASSERT_TRUE(elements) << error;
    double fx = 0, fw = 0;
    std::vector<std::pair<std::string, double>> ticks;  // date, x
    std::vector<SvgElement> labels;
    // Ticks and labels are gathered separately in document order. The checks below pair them by
    // index, so the picture has to list both in the same sequence.
    for (const SvgElement& e : *elements) {
      if (e.hasClass("frame")) fx = e.number("x"), fw = e.number("width");
      if (e.hasClass("date-tick")) ticks.emplace_back(e.attribute("data-date"), e.number("x1"));
      if (e.hasClass("date-label")) labels.push_back(e);
    }
    std::vector<std::string> dates, texts;
    for (const auto& [date, x] : ticks)
      dates.push_back(date);
    for (const SvgElement& label : labels)
      texts.push_back(label.text);
    EXPECT_EQ(dates, c.dates);
    EXPECT_EQ(texts, c.labels);
    // This has to stop the test rather than just report, because the loops below use one index for
    // both lists.
    ASSERT_EQ(labels.size(), ticks.size());

    // Where each tick's day falls: the middle of its slot when it starts the period, otherwise
    // the middle of its day within the period.
    const double slot = fw / static_cast<double>(series.points.size());
    // The date written on the tick is turned back into a place on the axis and compared with the x
    // that was drawn, so a tick with the right label in the wrong spot is caught.
    for (std::size_t i = 0; i < ticks.size(); ++i) {
      int y = 0;
      unsigned m = 0, d = 0;
      ASSERT_EQ(std::sscanf(ticks[i].first.c_str(), "%d-%u-%u", &y, &m, &d), 3);
      const sys_days day = year{y} / month{m} / d;
      std::size_t period = 0;
      // Finds the last period that starts on or before the tick's day. The look-ahead stops at the
      // final point, so a day in the last period stays there without reading past the end.
      while (period + 1 < series.points.size() && series.points[period + 1].start <= day)
        ++period;
      const sys_days start = series.points[period].start;
      // The length matters only for a tick inside a period. In the monthly case the ticks are all
      // first days of a month, which take the 0.5 branch below, so no month length is needed.
      const double length = c.period == PlotPeriod::kWeek ? 7 : 1;
      // By week, Sunday 2026-02-01 lies six days after its Monday, so its tick belongs at (6 +
      // 0.5) / 7, about 0.93 of the slot. Monday 2026-06-01 starts its week and takes the slot's
      // middle instead, where the plain formula would give 0.07. By day the first branch applies.
      const double within = day == start ? 0.5 : ((day - start).count() + 0.5) / length;
      EXPECT_NEAR(ticks[i].second, fx + slot * (static_cast<double>(period) + within), 0.02)
          << ticks[i].first;
      EXPECT_EQ(labels[i].attribute("data-date"), ticks[i].first);
    }
    // Labels apart by their half widths at 0.6 em a glyph, and none past the picture's edges.
    for (std::size_t i = 0; i < labels.size(); ++i) {
      // Half the estimated width of a label centred on its x. At a font size of 10, the 11
      // characters of "Jan 5, 2026" would take 66 units, 33 on each side.
      const double half =
          0.6 * labels[i].number("font-size") * static_cast<double>(labels[i].text.size()) / 2;
      const double x = labels[i].number("x");
      EXPECT_GE(x - half, 0) << labels[i].text;
      EXPECT_LE(x + half, c.width) << labels[i].text;
      // The first label has no left neighbour, and the comparison below reads index i - 1.
      if (i == 0) continue;
      const double before = 0.6 * labels[i - 1].number("font-size") *
                            static_cast<double>(labels[i - 1].text.size()) / 2;
      EXPECT_GT(x - half, labels[i - 1].number("x") + before)
          << labels[i - 1].text << " and " << labels[i].text << " touch";
    }
  }
}

// The weight line joins the recorded days and breaks only across more than a week without one;
// each recorded day keeps its dot (checked by chartMatches) and the scale spans 10 pounds at least.
TEST(PlotSvg, WeightLineBreaksOnlyAcrossMoreThanAWeek) {
  const std::optional<int> g = kGap;
  const struct {
    const char* name;
    std::vector<DatedRecord> days;
    PlotPeriod period;
    // Only runs of two or more points are listed. A recorded day standing alone between long gaps
    // draws no polyline, so in the case of lone days 03-01 and 03-10 are absent here and are
    // looked for only as dots.
    std::vector<std::vector<std::string>> runs;  // each polyline's periods
  } cases[] = {
      {"every day",
       weightsFrom(2026y / March / 1, {160, 159, 159, 158}),
       PlotPeriod::kDay,
       {{"2026-03-01", "2026-03-02", "2026-03-03", "2026-03-04"}}},
      {"a day and then a week missing",
       weightsFrom(2026y / March / 1, {160, g, 158, g, g, g, g, g, g, g, 157}),
       PlotPeriod::kDay,
       {{"2026-03-01", "2026-03-03", "2026-03-11"}}},
      {"eight days missing",
       weightsFrom(2026y / March / 1, {160, 159, g, g, g, g, g, g, g, g, 158, 157}),
       PlotPeriod::kDay,
       {{"2026-03-01", "2026-03-02"}, {"2026-03-11", "2026-03-12"}}},
      {"lone days between long gaps",
       weightsFrom(2026y / March / 1,
                   {160, g, g, g, g, g, g, g, g, 159, g, g, g, g, g, g, g, g, 158, 157}),
       PlotPeriod::kDay,
       {{"2026-03-19", "2026-03-20"}}},
      {"a weight of 0 is no weight",
       weightsFrom(2026y / March / 1, {160, 0, 0, 158}),
       PlotPeriod::kDay,
       {{"2026-03-01", "2026-03-04"}}},
      {"by week: one empty week joined, two broken",
       [] {
         // Six whole weeks from a Monday. Index 15 is Tuesday 03-17 and index 36 is Tuesday 04-07,
         // so the weeks with a weight are the first, third and sixth. The last is cut off by two
         // empty weeks and stands alone, which leaves one polyline.
         std::vector<std::optional<int>> pounds(42, kGap);
         pounds[0] = 160;   // the week of 03-02
         pounds[15] = 158;  // of 03-16, after one empty week
         pounds[36] = 157;  // of 04-06, after two
         return weightsFrom(2026y / March / 2, pounds);
       }(),
       PlotPeriod::kWeek,
       {{"2026-03-02", "2026-03-16"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const pklog::PlotSeries series = pklog::plotSeries(c.days, PlotMeasure::kWeight, c.period);
    const std::string svg = pklog::plotSvg(series);
    // The expected chart is filled from the series itself, so this part checks the drawing against
    // the series. The hand-written runs are what check the breaks.
    ExpectedChart expected{{}, {}, true, "pounds"};
    for (const pklog::PlotPoint& point : series.points) {
      expected.periods.push_back(pklog::periodLabel(point.start, c.period));
      if (point.value) expected.values[expected.periods.back()] = *point.value;
    }
    EXPECT_TRUE(chartMatches(svg, expected));
    std::string error;
    const auto elements = parseSvg(svg, error);
    ASSERT_TRUE(elements) << error;
    double fx = 0, fw = 0;
    std::vector<double> ticks;
    for (const SvgElement& e : *elements) {
      if (e.hasClass("frame")) fx = e.number("x"), fw = e.number("width");
      if (e.hasClass("tick")) ticks.push_back(std::stod(e.attribute("data-value")));
    }
    const double slot = fw / static_cast<double>(expected.periods.size());
    std::vector<std::vector<std::string>> runs;
    for (const SvgElement& e : *elements) {
      // Each element of class line is one unbroken run, so the number of such elements is itself
      // part of the check.
      if (!e.hasClass("line")) continue;
      runs.emplace_back();
      std::istringstream points(e.attribute("points"));
      double x = 0, y = 0;
      char comma = 0;
      // Reads "x,y" pairs until the text runs out and turns each x back into its period. A point
      // sits in the middle of its slot, so with slots 80 wide an x 200 past the frame's edge gives
      // 200 / 80 - 0.5 = 2, the third period. Rounding absorbs the limited decimals in the SVG,
      // and at() throws if a point falls outside the slots.
      while (points >> x >> comma >> y)
        runs.back().push_back(
            expected.periods.at(static_cast<std::size_t>(std::lround((x - fx) / slot - 0.5))));
    }
    EXPECT_EQ(runs, c.runs);
    // Without ticks, the iterators dereferenced below would be end iterators.
    ASSERT_FALSE(ticks.empty());
    EXPECT_GE(*std::max_element(ticks.begin(), ticks.end()) -
                  *std::min_element(ticks.begin(), ticks.end()),
              10);
  }
}

// Ten pounds centred on 158 to 160 run from 154 to 164, which already fall on steps of 2. Centred
// on a lone 160 they run from 155 to 165, and going out to even ticks gives 154 to 166. Data 25
// pounds apart needs no such minimum and gets steps of 5, with one step of room at each end.
TEST(PlotSvg, WeightScaleSpansTenPoundsOrTheData) {
  const struct {
    std::vector<std::optional<int>> pounds;
    std::vector<double> ticks;
  } cases[] = {
      {{158, 160, 159}, {154, 156, 158, 160, 162, 164}},
      {{160}, {154, 156, 158, 160, 162, 164, 166}},
      {{150, 175}, {145, 150, 155, 160, 165, 170, 175, 180}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.ticks));
    std::string error;
    const auto elements =
        parseSvg(pklog::plotSvg(pklog::plotSeries(weightsFrom(2026y / March / 1, c.pounds),
                                                  PlotMeasure::kWeight, PlotPeriod::kDay)),
                 error);
    ASSERT_TRUE(elements) << error;
    std::vector<double> ticks;
    for (const SvgElement& e : *elements)
      if (e.hasClass("tick")) ticks.push_back(std::stod(e.attribute("data-value")));
    EXPECT_EQ(ticks, c.ticks);
  }
}

// A weekly target: a line across the frame at its value on the tick scale (taken into the scale
// when above every week), and the weeks begun by its day counted against it.
TEST(PlotSvg, TargetLineAndTheWeeksThatReachedIt) {
  // Mon 2026-03-02 to Sun 03-29: weeks of 21, 14, nothing, 28 miles.
  std::vector<std::optional<int>> miles(28, kGap);
  // Three days of 7 make the first week 21. Index 8 puts 14 in the second week, the third stays
  // empty, and indexes 21 and 27, the Monday and Sunday of the fourth, add up to 28.
  for (const int day : {0, 2, 4})
    miles[static_cast<std::size_t>(day)] = 7;
  miles[8] = 14;
  miles[21] = 20;
  miles[27] = 8;
  // A target of 21 is met by the week of exactly 21, and 22 leaves only the week of 28. The empty
  // week still counts among the four. With 2026-03-10 as the last day only two weeks have begun,
  // and the second counts although it is unfinished.
  const struct {
    double target;
    sys_days through;
    const char* count;
  } cases[] = {
      {20, 2026y / March / 29, "2 of 4 weeks reached the target of 20 miles"},
      {21, 2026y / March / 29, "2 of 4 weeks reached the target of 21 miles"},
      {22, 2026y / March / 29, "1 of 4 weeks reached the target of 22 miles"},
      {20, 2026y / March / 10, "1 of 2 weeks reached the target of 20 miles"},
      {50, 2026y / March / 29, "0 of 4 weeks reached the target of 50 miles"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.count);
    pklog::PlotSeries series = pklog::plotSeries(milesFrom(2026y / March / 2, miles),
                                                 PlotMeasure::kMiles, PlotPeriod::kWeek);
    // The target is set on the finished series and leaves the weekly sums alone, which is why the
    // same expected bars serve every target in the table.
    series.target = pklog::WeeklyTarget{c.target, c.through};
    const std::string svg = pklog::plotSvg(series);
    EXPECT_TRUE(chartMatches(svg, {{"2026-03-02", "2026-03-09", "2026-03-16", "2026-03-23"},
                                   {{"2026-03-02", 21}, {"2026-03-09", 14}, {"2026-03-23", 28}},
                                   false,
                                   "miles per week"}));
    std::string error;
    const auto elements = parseSvg(svg, error);
    ASSERT_TRUE(elements) << error;
    // These point into the parsed elements, so that container must stay alive and unchanged until
    // the last check below.
    const SvgElement *frame = nullptr, *target = nullptr;
    std::vector<std::pair<double, double>> ticks;  // value, y
    std::vector<std::string> counts, desc;
    for (const SvgElement& e : *elements) {
      if (e.hasClass("frame")) frame = &e;
      if (e.hasClass("target")) target = &e;
      if (e.hasClass("tick"))
        ticks.emplace_back(std::stod(e.attribute("data-value")), e.number("y1"));
      if (e.hasClass("target-count")) counts.push_back(e.text);
      if (e.name == "desc") desc.push_back(e.text);
    }
    // The pointers are dereferenced below, and the interpolation divides by the distance between
    // the lowest and highest tick, so at least two ticks are needed.
    ASSERT_TRUE(frame && target && ticks.size() >= 2);
    // Sorting by value puts the lowest tick first and the highest last, whatever order they were
    // drawn in.
    std::sort(ticks.begin(), ticks.end());
    // For the target of 50 the largest week is only 28, so this holds only if the target itself
    // was taken into the scale.
    EXPECT_GE(ticks.back().first, c.target);
    // Places the target by straight interpolation between the outer ticks. If 0 were drawn at y
    // 380 and 30 at y 40, a target of 20 would belong at 380 + 20 * (40 - 380) / 30, about 153.3.
    const double y = ticks[0].second + (c.target - ticks[0].first) *
                                           (ticks.back().second - ticks[0].second) /
                                           (ticks.back().first - ticks[0].first);
    EXPECT_NEAR(target->number("y1"), y, 0.02);
    EXPECT_NEAR(target->number("y2"), y, 0.02);
    EXPECT_NEAR(target->number("x1"), frame->number("x"), 0.02);
    EXPECT_NEAR(target->number("x2"), frame->number("x") + frame->number("width"), 0.02);
    EXPECT_EQ(target->attribute("data-value"), pklog::valueText(c.target));
    // Comparing the whole list also requires that the count is written exactly once. It must
    // appear in the description too, so that the picture's text alternative carries the same
    // result.
    EXPECT_EQ(counts, std::vector<std::string>{c.count});
    ASSERT_EQ(desc.size(), 1u);
    EXPECT_NE(desc[0].find(c.count), std::string::npos) << desc[0];
  }
}

TEST(PlotSvg, FeelAndTimeByWeekAreMeansAndSums) {
  // Mon 2026-03-02 to Sun 03-15: feel 6 and 8 in the first week (7), 9 alone in the second.
  std::vector<DatedRecord> days;
  const sys_days monday = 2026y / March / 2;
  for (int i = 0; i < 14; ++i)
    days.push_back({monday + std::chrono::days{i}, std::nullopt});
  // Both feels fall in the first week, whose mean is (6 + 8) / 2 = 7. The five days without a
  // record must not enter the divisor, or the mean would come out as 2.
  days[0].record = DayRecord{5, 0, 40, 6};
  days[3].record = DayRecord{6, 0, 50, 8};
  days[9].record = DayRecord{0, 150, 0, 9};  // rest day: 0 minutes recorded
  // A feel of 0 means none was given. Counted as a number it would pull the second week's mean
  // from 9 down to 4.5.
  days[10].record = DayRecord{4, 0, 0, 0};   // no feel given
  EXPECT_TRUE(
      chartMatches(pklog::plotSvg(pklog::plotSeries(days, PlotMeasure::kFeel, PlotPeriod::kWeek)),
                   {{"2026-03-02", "2026-03-09"},
                    {{"2026-03-02", 7}, {"2026-03-09", 9}},
                    false,
                    "feel (1-10), mean of each week"}));
  // The same days by time: 40 + 50 = 90 minutes in the first week. The second must show a recorded
  // 0 rather than a gap, because its rest day counts as 0 minutes.
  EXPECT_TRUE(
      chartMatches(pklog::plotSvg(pklog::plotSeries(days, PlotMeasure::kTime, PlotPeriod::kWeek)),
                   {{"2026-03-02", "2026-03-09"},
                    {{"2026-03-02", 90}, {"2026-03-09", 0}},
                    false,
                    "minutes per week"}));
}

TEST(PlotSvg, LibrsvgRendersEveryChartWithoutWarnings) {
  const std::string rsvg = findInPath("rsvg-convert");
  // A found program comes back with a slash in its path. Without one the test fails with the
  // package to install, rather than being skipped.
  ASSERT_NE(rsvg.find('/'), std::string::npos)
      << "rsvg-convert is not installed (Debian package librsvg2-bin)";
  TempDir dir;
  for (const ChartCase& c : chartCases()) {
    SCOPED_TRACE(c.name);
    dir.writeFile("chart.svg", pklog::plotSvg(pklog::plotSeries(c.days, c.measure, c.period)));
    const RunResult result = runProgram(rsvg, {"-o", dir.file("chart.png"), dir.file("chart.svg")});
    EXPECT_EQ(result.status, 0);
    // The exit status alone is not enough, since a renderer can complain about an element and
    // still succeed, so anything written to the error stream fails the case.
    EXPECT_EQ(result.err, "");
    // The PNG's header holds its width and height, big-endian at bytes 16 and 20.
    const std::optional<std::string> png = dir.readFile("chart.png");
    // The size check covers the eight header bytes read below, the last at index 23. The letters
    // PNG start at index 1 because the signature opens with a byte that is not text.
    ASSERT_TRUE(png && png->size() > 24 && png->substr(1, 3) == "PNG");
    // Each byte goes through unsigned char because plain char may be signed. The width 960 is
    // stored as 0, 0, 3, 192, and 192 taken as a negative char would fill the upper bits with ones
    // instead of giving 3 * 256 + 192.
    auto word = [&](std::size_t at) {
      return (static_cast<unsigned char>((*png)[at]) << 24) |
             (static_cast<unsigned char>((*png)[at + 1]) << 16) |
             (static_cast<unsigned char>((*png)[at + 2]) << 8) |
             static_cast<unsigned char>((*png)[at + 3]);
    };
    // No layout is passed when these charts are drawn, so this pins the default picture size as
    // the renderer sees it.
    EXPECT_EQ(word(16), 960u);
    EXPECT_EQ(word(20), 420u);
  }
}

}  // namespace
}  // namespace pk::test
