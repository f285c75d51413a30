// pklog plot and pklog report: the runs that read the log, build the picture and write it.
#pragma once

#include <chrono>
#include <optional>
#include <string>

#include "pklog/basics/command_context.hpp"
#include "pklog/pictures/plot_series.hpp"

namespace pk::pklog {

struct PlotRequest {
  PlotMeasure measure = PlotMeasure::kMiles;
  PlotPeriod period = PlotPeriod::kDay;
  // Where none is given: the first and the last written day (of the pinned year, if any).
  std::optional<std::chrono::sys_days> from, to;
  std::string output;            // empty: the terminal's chart, or the SVG on a pipe; "-": the SVG
  std::optional<double> target;  // a weekly total, with miles or time by week
};

struct ReportRequest {
  std::string output;            // "-" for standard output
  std::optional<double> target;  // miles a week
};

// The SVG to the file, or to the report stream; on a terminal the block chart instead, as wide
// as the terminal, in UTF-8 when the locale's character set is.
int runPlot(const CommandContext& context, const PlotRequest& request);
// The year the rule pins, or this year.
int runReport(const CommandContext& context, const ReportRequest& request);

}  // namespace pk::pklog
