// plot and report on the command line: the measure, its range and period, and the file.
#include <charconv>
#include <chrono>
#include <string>

#include "pklog/basics/pklog_error.hpp"
#include "pklog/cli/option_values.hpp"
#include "pklog/cli/subcommand.hpp"
#include "pklog/commands/plot_command.hpp"
#include "pklog/pictures/plot_days.hpp"

namespace pk::pklog {

namespace {

using std::chrono::sys_days;

// A range's end as a calendar day of the year it was read with.
std::optional<sys_days> rangeDate(const std::string& text, const std::string& option,
                                  const YearRule& rule) {
  // An empty text gives none here, which leaves that end of the range open; a text that cannot be
  // read has already ended in a usage error.
  const std::optional<DateInput> date = dateOption(text, option, rule);
  if (!date) return std::nullopt;
  // The day number alone names no year, so the rule is rebuilt around the year the date was read
  // with. With 2026 as this year, 2025-03-10 still becomes a day of 2025.
  const YearRule ofInput{rule.thisYear, rule.today, date->year};
  const std::optional<CalendarDate> calendar = dateOfDay(date->day, ofInput);
  if (!calendar) {
    usageError(option + " \"" + text + "\": day " + std::to_string(date->day) +
               " of the log has no date");
  }
  return toSysDays(*calendar);
}

// A weekly total to reach: a number above 0.
std::optional<double> targetOption(const std::string& text) {
  if (text.empty()) return std::nullopt;
  double value = 0;
  const char* end = text.data() + text.size();
  const auto [stop, error] = std::from_chars(text.data(), end, value);
  // The whole text must be the number: "25km" stops at the k and is refused. Writing !(value > 0)
  // rather than value <= 0 also refuses "nan", and the upper bound refuses "inf"; 1e6 itself still
  // passes.
  if (error != std::errc{} || stop != end || !(value > 0) || value > 1e6) {
    usageError("--target \"" + text + "\": not a weekly total above 0, as 25");
  }
  return value;
}

// Collects the texts of plot's options and turns them into a PlotRequest in run, where each name,
// date and number is checked before runPlot sees any. Only the output goes from CLI11 directly
// into the request.
class PlotLine final : public Subcommand {
 public:
  CLI::App* define(CLI::App& app) override {
    CLI::App* plot = app.add_subcommand(
        "plot", "a chart of one measure: SVG to a file or a pipe, block characters on a terminal");
    // CLI11 itself refuses a missing measure, and usageMessage words that error; an unknown
    // measure gets past the parse and is refused in run.
    plot->add_option("measure", measure_, "miles, time, feel or weight")->required();
    plot->add_option("--from", from_, "the first date (default: the first written day)");
    plot->add_option("--to", to_, "the last date (default: the last written day)");
    plot->add_option("--by", by_, "day (default), week or month");
    plot->add_option("-o,--output", request_.output, "the SVG file; - for standard output");
    plot->add_option("--target", target_,
                     "with --by week, miles or minutes to reach each week: drawn as a line");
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
    // Calendar days are compared, so a range across New Year is in order when its dates are. The
    // same date at both ends passes.
    if (request_.from && request_.to && *request_.from > *request_.to) {
      usageError("--from " + from_ + " is after --to " + to_);
    }
    request_.target = targetOption(target_);
    // The target is one week's total, so a day's or a month's bar could not be held against it. As
    // --by starts as "day", --target without --by is refused too.
    if (request_.target && *period != PlotPeriod::kWeek) {
      usageError("--target: a total for each week; give it with --by week");
    }
    // Feel and weight are no amounts to add up over a week.
    if (request_.target && *measure != PlotMeasure::kMiles && *measure != PlotMeasure::kTime) {
      usageError("--target: a weekly total of miles or time, not of " + measure_);
    }
    return runPlot(context, request_);
  }
  const char* report() const override { return "the chart"; }

 private:
  PlotRequest request_;
  std::string measure_, from_, to_, target_;
  // The default goes through plotPeriodNamed like a typed value, so it must stay a name that
  // function knows.
  std::string by_ = "day";
};

// Needs no date range: the year comes from the context's rule, which --year has already pinned if
// given. The target is read by the same rules as plot's, but here without a period or measure to
// agree with.
class ReportLine final : public Subcommand {
 public:
  CLI::App* define(CLI::App& app) override {
    CLI::App* report =
        app.add_subcommand("report", "a year on one HTML page (the year of --year, or this year)");
    report->add_option("-o,--output", request_.output, "the HTML file; - for standard output")
        ->required();
    report->add_option("--target", target_,
                       "miles to reach each week: the weeks that did, and what the year needs");
    return report;
  }
  int run(const CommandContext& context) override {
    // Without --target this is none, not 0.
    request_.target = targetOption(target_);
    return runReport(context, request_);
  }
  const char* report() const override { return "the report"; }

 private:
  ReportRequest request_;
  std::string target_;
};

}  // namespace

std::unique_ptr<Subcommand> plotLine() {
  return std::make_unique<PlotLine>();
}
std::unique_ptr<Subcommand> reportLine() {
  return std::make_unique<ReportLine>();
}

}  // namespace pk::pklog
