// plot and report on the command line: the measure, its range and period, and the file.
#include <chrono>
#include <string>

#include "pklog/basics/pklog_error.hpp"
#include "pklog/cli/subcommand.hpp"
#include "pklog/commands/plot_command.hpp"
#include "pklog/pictures/plot_days.hpp"

namespace pk::pklog {

namespace {

using std::chrono::sys_days;

// A range's end as a calendar day of the year it was read with.
std::optional<sys_days> rangeDate(const std::string& text, const std::string& option,
                                  const YearRule& rule) {
  if (text.empty()) return std::nullopt;
  std::string why;
  const std::optional<DateInput> date = readDate(text, rule, why);
  if (!date) usageError(option + " \"" + text + "\": " + why);
  const YearRule ofInput{rule.thisYear, rule.today, date->year};
  const std::optional<CalendarDate> calendar = dateOfDay(date->day, ofInput);
  if (!calendar) {
    usageError(option + " \"" + text + "\": day " + std::to_string(date->day) +
               " of the log has no date");
  }
  return toSysDays(*calendar);
}

class PlotLine final : public Subcommand {
 public:
  CLI::App* define(CLI::App& app) override {
    CLI::App* plot = app.add_subcommand(
        "plot", "a chart of one measure: SVG to a file or a pipe, block characters on a terminal");
    plot->add_option("measure", measure_, "miles, time, feel or weight")->required();
    plot->add_option("--from", from_, "the first date (default: the first written day)");
    plot->add_option("--to", to_, "the last date (default: the last written day)");
    plot->add_option("--by", by_, "day (default), week or month");
    plot->add_option("-o,--output", request_.output, "the SVG file; - for standard output");
    return plot;
  }
  int run(const CommandContext& context) override {
    const std::optional<PlotMeasure> measure = plotMeasureNamed(measure_);
    if (!measure) {
      usageError("plot: \"" + measure_ + "\" is not a measure (miles, time, feel, weight)");
    }
    const std::optional<PlotPeriod> period = plotPeriodNamed(by_);
    if (!period) usageError("--by \"" + by_ + "\": not day, week or month");
    request_.measure = *measure;
    request_.period = *period;
    request_.from = rangeDate(from_, "--from", context.rule);
    request_.to = rangeDate(to_, "--to", context.rule);
    if (request_.from && request_.to && *request_.from > *request_.to) {
      usageError("--from " + from_ + " is after --to " + to_);
    }
    return runPlot(context, request_);
  }
  const char* report() const override { return "the chart"; }

 private:
  PlotRequest request_;
  std::string measure_, from_, to_;
  std::string by_ = "day";
};

class ReportLine final : public Subcommand {
 public:
  CLI::App* define(CLI::App& app) override {
    CLI::App* report =
        app.add_subcommand("report", "a year on one HTML page (the year of --year, or this year)");
    report->add_option("-o,--output", request_.output, "the HTML file; - for standard output")
        ->required();
    return report;
  }
  int run(const CommandContext& context) override { return runReport(context, request_); }
  const char* report() const override { return "the report"; }

 private:
  ReportRequest request_;
};

}  // namespace

std::unique_ptr<Subcommand> plotLine() {
  return std::make_unique<PlotLine>();
}
std::unique_ptr<Subcommand> reportLine() {
  return std::make_unique<ReportLine>();
}

}  // namespace pk::pklog
