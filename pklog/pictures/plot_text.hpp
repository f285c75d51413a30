// The words of a chart, the same in the SVG, the terminal and the report: its title, the
// description a screen reader gives, the axes' titles and the values as labels.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "pklog/pictures/plot_series.hpp"

namespace pk::pklog {

// "Miles by week, 2026-03-02 to 2026-03-29"
std::string chartTitle(const PlotSeries& series);
// What the chart shows, in a sentence or two: its kind, range, how many periods hold a value,
// the lowest and highest (and the total for bars).
std::string chartDescription(const PlotSeries& series);
std::string valueAxisTitle(const PlotSeries& series);  // "miles per week"
std::string timeAxisTitle(const PlotSeries& series);   // "day", "week (from Monday)", "month"
// "3 of 5 weeks reached the target of 25 miles"; empty without a target.
std::string targetSentence(const PlotSeries& series);
// The text broken at blanks into lines of at most `width` characters (a longer word alone).
std::vector<std::string> wrappedLines(std::string_view text, std::size_t width);
// A whole number as it is, anything else with one decimal.
std::string valueText(double value);

}  // namespace pk::pklog
