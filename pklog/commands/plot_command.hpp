// pklog plot and pklog report: their options, each set up on its own subcommand, and the runs
// that read the log, build the picture and write it.
#pragma once

#include <CLI/CLI.hpp>
#include <string>

#include "pklog/basics/command_context.hpp"

namespace pk::pklog {

struct PlotOptions {
  std::string measure;
  std::string from, to;
  std::string by = "day";
  std::string output;  // empty: the terminal's chart, or the SVG on a pipe; "-": the SVG
};

struct ReportOptions {
  std::string output;  // required; "-" for standard output
};

CLI::App* addPlotCommand(CLI::App& app, PlotOptions& options);
CLI::App* addReportCommand(CLI::App& app, ReportOptions& options);

// The SVG to the file, or to the report stream; on a terminal the block chart instead, as wide
// as the terminal, in UTF-8 when the locale's character set is.
int runPlot(const CommandContext& context, const PlotOptions& options);
// The year the rule pins, or this year.
int runReport(const CommandContext& context, const ReportOptions& options);

}  // namespace pk::pklog
