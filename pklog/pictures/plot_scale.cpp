// Round steps: the rough step the range asks for, raised to the next of 1, 2, 5 or 10 times its
// power of ten; the ends taken outward to whole steps.
#include "pklog/pictures/plot_scale.hpp"

#include <algorithm>
#include <cmath>

namespace pk::pklog {

namespace {

double roundStep(double rough) {
  if (rough <= 1) return 1;
  const double power = std::pow(10.0, std::floor(std::log10(rough)));
  const double scaled = rough / power;
  // A hair of slack so that a rough step of exactly 2 or 5 times a power is taken as it is.
  const double multiple = scaled <= 1.0000001   ? 1
                          : scaled <= 2.0000001 ? 2
                          : scaled <= 5.0000001 ? 5
                                                : 10;
  return multiple * power;
}

}  // namespace

ValueScale roundScale(double least, double most, bool withZero, int wantedSteps) {
  if (withZero) {
    least = std::min(least, 0.0);
    most = std::max(most, 0.0);
  }
  if (least > most) std::swap(least, most);
  wantedSteps = std::max(wantedSteps, 1);
  ValueScale scale;
  if (least == most) {
    // A tenth of the value's own size either way, enough to show it is a level and not a trend.
    scale.step = roundStep(std::abs(least) / 20);
    scale.low = least == 0 ? 0 : std::floor(least / scale.step) * scale.step - scale.step;
    scale.high = std::ceil(most / scale.step) * scale.step + scale.step;
  } else {
    scale.step = roundStep((most - least) / wantedSteps);
    scale.low = std::floor(least / scale.step) * scale.step;
    scale.high = std::ceil(most / scale.step) * scale.step;
  }
  const auto steps = static_cast<int>(std::lround((scale.high - scale.low) / scale.step));
  for (int i = 0; i <= steps; ++i)
    scale.ticks.push_back(scale.low + i * scale.step);
  return scale;
}

ValueScale seriesScale(const PlotSeries& series, int wantedSteps, std::optional<double> target) {
  bool any = false;
  double least = 0, most = 0;
  for (const PlotPoint& point : series.points) {
    if (!point.value) continue;
    least = any ? std::min(least, *point.value) : *point.value;
    most = any ? std::max(most, *point.value) : *point.value;
    any = true;
  }
  if (target) {
    least = any ? std::min(least, *target) : *target;
    most = any ? std::max(most, *target) : *target;
    any = true;
  }
  if (!any) return roundScale(0, 0, true, wantedSteps);
  if (drawnAsLine(series.measure)) return levelScale(least, most, 10, wantedSteps);
  return roundScale(least, most, true, wantedSteps);
}

ValueScale levelScale(double least, double most, double span, int wantedSteps) {
  double low = least, high = most;
  if (high - low < span) {
    const double middle = (least + most) / 2;
    low = middle - span / 2;
    high = middle + span / 2;
  }
  ValueScale scale = roundScale(low, high, false, wantedSteps);
  // A step of room beyond a value on either end, so that no dot sits on the frame.
  if (least == scale.low) {
    scale.low -= scale.step;
    scale.ticks.insert(scale.ticks.begin(), scale.low);
  }
  if (most == scale.high) {
    scale.high += scale.step;
    scale.ticks.push_back(scale.high);
  }
  return scale;
}

}  // namespace pk::pklog
