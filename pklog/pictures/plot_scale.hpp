// The value axis of a chart: a range that holds the data, cut by round steps (1, 2 or 5 times a
// power of ten, never below 1, as the measures are whole numbers).
#pragma once

#include <vector>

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

}  // namespace pk::pklog
