// show, export and summary on the command line: the days they read and how they print them.
#include <string>

#include "pklog/basics/pklog_error.hpp"
#include "pklog/cli/option_values.hpp"
#include "pklog/cli/subcommand.hpp"
#include "pklog/commands/reading_commands.hpp"

namespace pk::pklog {

namespace {

// Reads the options of show, export and summary, checks them and passes plain values to the
// commands that read the log. show and summary share dayFilterOf for their dates, and all three
// refuse --all-years beside --year through checkAllYears. The members hold the raw texts and flags
// CLI11 stored during the parse, so run must come after it. Checks are made before a command
// starts, so a wrong option prints no part of a report.
class ShowLine final : public Subcommand {
 public:
  CLI::App* define(CLI::App& app) override {
    CLI::App* show = app.add_subcommand("show", "the written days as a table");
    show->add_flag("--all-years", allYears_, "every year's days, from the log and its archives");
    show->add_option("--from", from_, "the first date shown");
    show->add_option("--to", to_, "the last date shown");
    show->add_flag("--all", all_, "every record of the file, written or not");
    return show;
  }
  int run(const CommandContext& context) override {
    // --all travels inside the filter, while --all-years is passed on its own.
    const DayFilter filter = dayFilterOf(all_, from_, to_, context.rule);
    checkAllYears(allYears_, context.rule);
    return runShow(context, filter, allYears_);
  }
  const char* report() const override { return "the table"; }

 private:
  std::string from_, to_;
  bool all_ = false;
  bool allYears_ = false;
};

// Builds an ExportStyle and a destination from the options. It takes no dates: the choice of days
// is --all and --all-years alone.
class ExportLine final : public Subcommand {
 public:
  CLI::App* define(CLI::App& app) override {
    CLI::App* command = app.add_subcommand("export", "the written days as CSV, JSON or ndjson");
    command->add_option("--format", format_, "csv (default), json or ndjson");
    command->add_flag("--all", all_, "every record of the file, written or not");
    command->add_flag("--all-years", allYears_, "every year's days, from the log and its archives");
    // The option is kept because its count tells -o "" from no -o at all; the path is empty in
    // both cases.
    output_ = command->add_option("-o,--output", outputPath_,
                                  "a file to write, or - for standard output");
    command->add_option("--separator", separator_, "between CSV fields: , (default) ; or tab");
    command->add_flag("--empty-zeros", emptyZeros_,
                      "a measure that reads 0 as unrecorded: an empty field, null in JSON");
    return command;
  }
  int run(const CommandContext& context) override {
    checkAllYears(allYears_, context.rule);
    const ExportFormat format = formatOption(format_);
    // An empty path means standard output further down, so -o "$FILE" with FILE unset would print
    // the export instead of writing a file. It is refused here.
    if (output_->count() > 0 && outputPath_.empty()) {
      usageError("-o: an empty file name; name a file, or - for standard output");
    }
    // A separator not given becomes a comma here, at the last moment; import leaves the same
    // option unset so that the header can tell. The value is checked even for JSON, so --separator
    // x is refused with every format.
    const ExportStyle style{format, separatorOption(separator_).value_or(','), emptyZeros_};
    // No path and "-" both become none, which stands for standard output; any other text is taken
    // as a file name.
    return runExport(context, style, all_, allYears_,
                     outputPath_.empty() || outputPath_ == "-"
                         ? std::nullopt
                         : std::optional<std::string>(outputPath_));
  }
  const char* report() const override { return "the export"; }

 private:
  std::string format_ = "csv";
  std::string outputPath_;
  CLI::Option* output_ = nullptr;
  std::string separator_;
  bool all_ = false;
  bool allYears_ = false;
  bool emptyZeros_ = false;
};

// Differs from show in having no --all, so its filter is built with false, and in needing a
// period.
class SummaryLine final : public Subcommand {
 public:
  CLI::App* define(CLI::App& app) override {
    CLI::App* summary = app.add_subcommand("summary", "totals by week, month or year, and in all");
    summary->add_option("--by", by_, "week (default), month or year");
    summary->add_option("--from", from_, "the first date counted");
    summary->add_option("--to", to_, "the last date counted");
    summary->add_flag("--all-years", allYears_, "every year's days, from the log and its archives");
    return summary;
  }
  int run(const CommandContext& context) override {
    const DayFilter filter = dayFilterOf(false, from_, to_, context.rule);
    checkAllYears(allYears_, context.rule);
    // The last branch is an empty optional, which makes the whole expression an optional: "week"
    // gives kWeek, "day" gives none and is refused below. Names are matched exactly, so "Week" is
    // refused too.
    const std::optional<SummaryPeriod> period = by_ == "week"    ? SummaryPeriod::kWeek
                                                : by_ == "month" ? SummaryPeriod::kMonth
                                                : by_ == "year"  ? SummaryPeriod::kYear
                                                                 : std::optional<SummaryPeriod>();
    if (!period) usageError("--by \"" + by_ + "\": not week, month or year");
    return runSummary(context, *period, filter, allYears_);
  }
  const char* report() const override { return "the totals"; }

 private:
  // The default has to be one of the names compared in run.
  std::string by_ = "week";
  std::string from_, to_;
  bool allYears_ = false;
};

}  // namespace

std::unique_ptr<Subcommand> showLine() {
  return std::make_unique<ShowLine>();
}
std::unique_ptr<Subcommand> exportLine() {
  return std::make_unique<ExportLine>();
}
std::unique_ptr<Subcommand> summaryLine() {
  return std::make_unique<SummaryLine>();
}

}  // namespace pk::pklog
