// The time axis's ticks: calendar boundaries (days, Mondays, month starts, quarters, years, then
// years by 2, 5, 10, ...), the finest kind whose labels leave room between them, each labelled
// briefly ("Mar 2", "Mar", "2026") with the year added where it changes.
#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "pklog/pictures/plot_series.hpp"

namespace pk::pklog {

struct DateTick {
  std::chrono::sys_days date;
  double at = 0;  // in periods from the axis's start: 0.5 is the middle of the first period
  std::string label;
};

struct TickRoom {
  double slot = 1;                                     // one period's width on the axis
  std::function<double(std::string_view)> labelWidth;  // a label's width, in the same unit
  double gap = 1;                                      // kept free between two labels
};

// A tick on a period's first day sits in the middle of that period's slot, under its bar; one
// inside a period (a month's start in a weekly chart) where its day falls in the period. None
// for an empty series.
std::vector<DateTick> dateTicks(const PlotSeries& series, const TickRoom& room);

}  // namespace pk::pklog
