// import and add on the command line: the file or the day to write, and how.
#include <string>

#include "pklog/basics/leap_day.hpp"
#include "pklog/basics/pklog_error.hpp"
#include "pklog/cli/activity_lines.hpp"
#include "pklog/cli/option_values.hpp"
#include "pklog/cli/subcommand.hpp"
#include "pklog/commands/writing_commands.hpp"

namespace pk::pklog {

namespace {

// February 29th's record, which is March 1st's.
constexpr DayNumber kLeapDayRecord = 60;

// Prepares import and add: options are parsed into members, then run checks them and builds the
// request for runImport or runAdd. Values needing pklog's own reading are kept as text until run,
// because dates depend on the year rule, which only the context brings; plain flags go directly
// into the request. Both commands test for their missing main argument themselves, so that the
// message can show what to give.
class ImportLine final : public Subcommand {
 public:
  CLI::App* define(CLI::App& app) override {
    CLI::App* import = app.add_subcommand(
        "import",
        "days from CSV, JSON or NDJSON (a header or keys naming date and any of miles, time, "
        "feel, weight); runs from FIT, TCX and GPX files (gzipped too), activity sites' CSVs and "
        "directories of them, summed into days");
    // Not marked required, so that its absence reaches run; the option is kept for its count
    // there.
    source_ = import->add_option(
        "source", options_.source,
        "the CSV, JSON, NDJSON or activity file, a directory of activity files, or - for "
        "standard input");
    import->add_option("--format", format_, "csv, json or ndjson (default: told from the content)");
    import->add_option("--separator", separator_,
                       "between CSV fields: , ; or tab (default: told from the header)");
    import->add_flag("--dry-run", options_.dryRun, "check and report, write nothing");
    import->add_flag("--overwrite", options_.overwrite,
                     "replace values that differ instead of reporting conflicts");
    import->add_flag("--force", options_.force,
                     "write a feel outside 1 to 10 or a day after today all the same");
    activityTexts_.define(*import);
    return import;
  }
  int run(const CommandContext& context) override {
    if (source_->count() == 0) {
      usageError(
          "import: no file named; give a CSV, JSON or activity file, a directory of activity "
          "files, or - for standard input");
    }
    // With no --format the input format stays unset and is told from the content, as the help
    // says.
    if (!format_.empty()) {
      const ExportFormat named = formatOption(format_);
      // formatOption has refused unknown names by now, so the last branch means ndjson. A format
      // added to ExportFormat would land there too unless it gets a branch of its own.
      options_.format.format = named == ExportFormat::kCsv    ? InputFormat::kCsv
                               : named == ExportFormat::kJson ? InputFormat::kJson
                                                              : InputFormat::kNdjson;
    }
    // None is passed on as none, with no comma put in its place as export does, since the header
    // is to decide.
    options_.format.separator = separatorOption(separator_);
    // Read only now, after the parse has filled the texts that activityTexts_.define bound to its
    // options.
    options_.activities = activityTexts_.read();
    return runImport(context, options_);
  }
  const char* report() const override { return "the import's report"; }

 private:
  ImportOptions options_;
  ActivityImportOptionTexts activityTexts_;
  CLI::Option* source_ = nullptr;
  std::string format_, separator_;
};

// Sets the measures of one day. Each measure is an optional, so one that was not given stays apart
// from one given as 0, and only the given ones are meant to change.
class AddLine final : public Subcommand {
 public:
  CLI::App* define(CLI::App& app) override {
    CLI::App* add = app.add_subcommand("add", "set measures of one day; the others stay");
    date_ = add->add_option("date", dateText_, "the day");
    add->add_option("--miles", miles_, "whole number, or as the diary reads numbers");
    add->add_option("--time", time_, "whole number, in your own unit");
    add->add_option("--feel", feel_, "1 to 10");
    add->add_option("--weight", weight_, "whole number, in your own unit");
    add->add_flag("--force", force_,
                  "write a feel outside 1 to 10 or a day after today all the same");
    return add;
  }
  int run(const CommandContext& context) override {
    if (date_->count() == 0) {
      usageError("add: no date given; give one first, as pklog add 2026-03-15 --miles 5");
    }
    // A date given as "" counts as given, yet dateOption would return none for it; refusing it
    // here is what lets the next statement dereference the result.
    if (dateText_.empty()) usageError("add: the date is empty");
    // The braces evaluate in order, so the date's fault is told before a measure's, and miles
    // before time, feel and weight.
    const AddRequest request{*dateOption(dateText_, "date", context.rule),
                             measureOption(miles_, "--miles"),
                             measureOption(time_, "--time"),
                             measureOption(feel_, "--feel"),
                             measureOption(weight_, "--weight"),
                             force_};
    // Asks whether a value is there, not whether it is above 0: --miles 0 is something to set. A
    // measure given as "" counts as not given.
    if (!request.miles && !request.time && !request.feel && !request.weight) {
      usageError("add: nothing to set; give --miles, --time, --feel or --weight");
    }
    // The record alone cannot tell the two dates apart: February 29th is day 31 + 29 = 60, and
    // March 1st of a common year is 31 + 28 + 1 = 60. So the text is asked which one was typed,
    // and March 1st gets no note.
    if (namesFebruary29(dateText_) && request.date.day == kLeapDayRecord) {
      // A note, not a failure: it goes to the error stream, away from the report, and the day is
      // still written.
      context.err << "pklog: note: February 29th shares its record with March 1st, as in the "
                     "diary: this sets March 1st's values too\n";
    }
    return runAdd(context, request);
  }
  const char* report() const override { return "the day's line"; }

 private:
  // Kept for its count, which tells a date left out from one given as an empty text.
  CLI::Option* date_ = nullptr;
  std::string dateText_, miles_, time_, feel_, weight_;
  bool force_ = false;
};

}  // namespace

// The caller owns the object and must keep it until run is over, since the options CLI11 fills
// point into it.
std::unique_ptr<Subcommand> importLine() {
  return std::make_unique<ImportLine>();
}
std::unique_ptr<Subcommand> addLine() {
  return std::make_unique<AddLine>();
}

}  // namespace pk::pklog
