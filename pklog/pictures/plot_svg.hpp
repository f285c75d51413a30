// A chart of one series as SVG: bars standing on 0 (a line with its points for weight) inside a
// frame, a value axis of round ticks, dates below, every axis titled with its unit, and a title
// and description for screen readers. Self-contained: no fonts, scripts or images from elsewhere.
#pragma once

#include <string>

#include "pklog/pictures/plot_series.hpp"

namespace pk::pklog {

struct SvgChartLayout {
  double width = 960;
  double height = 420;
  std::string id = "chart";  // prefix of the title's and description's ids, one per page
};

// A whole SVG file (with its XML declaration) when `standalone`, otherwise an <svg> element for a
// page. Each bar is a rect of class "bar" and each weight a circle of class "point", with its
// period in data-date and value in data-value; a recorded 0 is a line of class "zero" on the
// base; the frame is the rect of class "frame"; each tick a line of class "tick" with data-value.
std::string plotSvg(const PlotSeries& series, bool standalone = true, SvgChartLayout size = {});

}  // namespace pk::pklog
