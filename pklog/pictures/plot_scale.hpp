// The value axis of a chart: a range that holds the data, cut by round steps (1, 2 or 5 times a
// power of ten, never below 1, as the measures are whole numbers).
#pragma once

#include <optional>
#include <vector>

#include "pklog/pictures/plot_series.hpp"

namespace pk::pklog {

struct ValueScale {
  double low = 0;
  double high = 1;
  double step = 1;
  std::vector<double> ticks;  // low, low + step, ... high

  // Where a value falls between low (0) and high (1).
  double fraction(double value) const { return (value - low) / (high - low); }
};

// A scale holding every value from `least` to `most`, and 0 too when `withZero` (bars stand on
// 0), with about `wantedSteps` steps. Equal ends are widened by a step either way (only upward
// from 0 when both are 0).
ValueScale roundScale(double least, double most, bool withZero, int wantedSteps = 5);

// A level's scale (weight): at least `span` high, widened evenly about the values' middle, so
// that a pound or two reads as the small change it is, and a step wider where a value would sit
// on either end.
ValueScale levelScale(double least, double most, double span, int wantedSteps = 5);

// A chart's scale, from the recorded values only, so that gaps do not pull it to 0: bars on 0, a
// level (weight) over at least 10 of its units; a target taken in so that its line shows.
ValueScale seriesScale(const PlotSeries& series, int wantedSteps,
                       std::optional<double> target = std::nullopt);

}  // namespace pk::pklog
