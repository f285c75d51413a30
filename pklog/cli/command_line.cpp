// CLI11 parses; every value that names a date, a year or a measure is read here by pklog's own
// rules, so that the same text means the same thing on the command line and in an import.
#include "pklog/cli/command_line.hpp"

#include <CLI/CLI.hpp>
#include <functional>
#include <optional>
#include <string>

#include "pklog/basics/leap_day.hpp"
#include "pklog/basics/log_failure_text.hpp"
#include "pklog/basics/measure_text.hpp"
#include "pklog/basics/pklog_error.hpp"
#include "pklog/cli/usage_messages.hpp"
#include "pklog/commands/log_check.hpp"
#include "pklog/commands/plot_command.hpp"
#include "pklog/commands/reading_commands.hpp"
#include "pklog/commands/writing_commands.hpp"
#include "pklog/days/log_backup.hpp"

#ifndef PACEKEEPER_VERSION
#define PACEKEEPER_VERSION "1.0"
#endif

namespace pk::pklog {

namespace {

constexpr const char* kDescription =
    "pklog: the training diary's log on the command line. Dates are YYYY-MM-DD or the diary's "
    "own m/d and mm-dd-yyyy, which name no year: days up to today are this year's and later days "
    "last year's unless --year is given. Each record keeps its year; last year's days, once a new "
    "year's entries took their records, are kept in training-YYYY.log beside the log.";

// February 29th's record, which is March 1st's.
constexpr DayNumber kLeapDayRecord = 60;

std::optional<DateInput> dateOption(const std::string& text, const std::string& option,
                                    const YearRule& rule) {
  if (text.empty()) return std::nullopt;
  std::string why;
  const std::optional<DateInput> date = readDate(text, rule, why);
  if (!date) usageError(option + " \"" + text + "\": " + why);
  return date;
}

std::optional<std::int16_t> measureOption(const std::string& text, const std::string& option) {
  if (text.empty()) return std::nullopt;
  std::string why;
  const std::optional<std::int16_t> value = readMeasure(text, why);
  if (!value) usageError(option + " \"" + text + "\": " + why);
  return value;
}

// --separator's value: a comma, a semicolon, or a tab (typed as "tab" or as the character).
std::optional<char> separatorOption(const std::string& text) {
  if (text.empty()) return std::nullopt;
  if (text == "," || text == ";") return text[0];
  if (text == "tab" || text == "\t") return '\t';
  usageError("--separator \"" + text + "\": not , ; or tab");
}

std::string oneLine(std::string text) {
  while (!text.empty() && text.back() == '\n')
    text.pop_back();
  for (char& c : text)
    if (c == '\n') c = ' ';
  return text;
}

}  // namespace

int runCommandLine(int argc, char** argv, std::ostream& out, std::ostream& err) {
  CLI::App app{kDescription, "pklog"};
  app.set_version_flag("--version", std::string("pklog ") + PACEKEEPER_VERSION);
  // A missing command, file or date is told in pklog's words below, not refused by CLI11.
  app.require_subcommand(0, 1);
  app.fallthrough();

  std::string logPath = "training.log";
  std::string yearText;
  app.add_option("-f,--file", logPath, "the log (default: training.log in this directory)");
  app.add_option("--year", yearText,
                 "that year's days, from the log or its archive; the year of dates without one");

  std::string from, to;
  bool all = false;
  bool allYears = false;
  CLI::App* show = app.add_subcommand("show", "the written days as a table");
  show->add_flag("--all-years", allYears, "every year's days, from the log and its archives");
  show->add_option("--from", from, "the first date shown");
  show->add_option("--to", to, "the last date shown");
  show->add_flag("--all", all, "every record of the file, written or not");

  std::string format = "csv";
  std::string output;
  CLI::App* exportCommand = app.add_subcommand("export", "the written days as CSV, JSON or ndjson");
  exportCommand->add_option("--format", format, "csv (default), json or ndjson");
  exportCommand->add_flag("--all", all, "every record of the file, written or not");
  exportCommand->add_flag("--all-years", allYears,
                          "every year's days, from the log and its archives");
  exportCommand->add_option("-o,--output", output, "a file to write, or - for standard output");
  std::string exportSeparator;
  bool emptyZeros = false;
  exportCommand->add_option("--separator", exportSeparator,
                            "between CSV fields: , (default) ; or tab");
  exportCommand->add_flag("--empty-zeros", emptyZeros,
                          "a measure that reads 0 as unrecorded: an empty field, null in JSON");

  ImportOptions importOptions;
  CLI::App* import = app.add_subcommand(
      "import",
      "days from CSV, JSON or NDJSON (a header or keys naming date and any of miles, time, feel, "
      "weight)");
  import->add_option("source", importOptions.source,
                     "the CSV, JSON or NDJSON file, or - for standard input");
  std::string importFormat, importSeparator;
  import->add_option("--format", importFormat,
                     "csv, json or ndjson (default: told from the content)");
  import->add_option("--separator", importSeparator,
                     "between CSV fields: , ; or tab (default: told from the header)");
  import->add_flag("--dry-run", importOptions.dryRun, "check and report, write nothing");
  import->add_flag("--overwrite", importOptions.overwrite,
                   "replace values that differ instead of reporting conflicts");
  import->add_flag("--force", importOptions.force,
                   "write a feel outside 1 to 10 or a day after today all the same");

  std::string dateText, miles, time, feel, weight;
  CLI::App* add = app.add_subcommand("add", "set measures of one day; the others stay");
  add->add_option("date", dateText, "the day");
  add->add_option("--miles", miles, "whole number, or as the diary reads numbers");
  add->add_option("--time", time, "whole number, in your own unit");
  add->add_option("--feel", feel, "1 to 10");
  add->add_option("--weight", weight, "whole number, in your own unit");
  bool addForce = false;
  add->add_flag("--force", addForce,
                "write a feel outside 1 to 10 or a day after today all the same");

  std::string by = "week";
  CLI::App* summary = app.add_subcommand("summary", "totals by week, month or year, and in all");
  summary->add_option("--by", by, "week (default), month or year");
  summary->add_option("--from", from, "the first date counted");
  summary->add_option("--to", to, "the last date counted");
  summary->add_flag("--all-years", allYears, "every year's days, from the log and its archives");

  app.add_subcommand("check", "the log's size, records and every problem; exit 1 on one");

  std::string backupDirectory;
  CLI::App* backup = app.add_subcommand("backup", "a copy training-YYYYMMDD-HHMMSS.log");
  backup->add_option("-d,--directory", backupDirectory, "where (default: the log's directory)");

  PlotOptions plotOptions;
  CLI::App* plot = addPlotCommand(app, plotOptions);
  ReportOptions reportOptions;
  CLI::App* report = addReportCommand(app, reportOptions);

  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& error) {
    if (error.get_exit_code() == 0) return app.exit(error, out, err);
    err << "pklog: " << usageMessage(error, app) << "\n";
    return kUsageStatus;
  }

  try {
    if (app.get_subcommands().empty()) {
      usageError(std::string("no command given; give one of ") + kCommandNames +
                 " (pklog --help tells more)");
    }
    std::optional<int> year;
    if (app.count("--year") > 0) {
      // Four digits, so that "26" is not taken for the year 26.
      const bool fourDigits =
          yearText.size() == 4 && yearText.find_first_not_of("0123456789") == std::string::npos;
      year = fourDigits ? readYear(yearText) : std::nullopt;
      if (!year)
        usageError("--year \"" + yearText +
                   "\": not a year of four digits; give it whole, as 2026");
    }
    const CommandContext context{logPath, currentYearRule(year), out, err};
    const DayFilter filter{all, dateOption(from, "--from", context.rule),
                           dateOption(to, "--to", context.rule)};
    if (filter.from && filter.to &&
        std::pair(filter.from->year, filter.from->day) >
            std::pair(filter.to->year, filter.to->day)) {
      usageError("--from \"" + from + "\" is after --to \"" + to +
                 "\"; give the earlier date to --from");
    }

    if (allYears && context.rule.pinnedYear) usageError("--all-years and --year: give one");
    if (*show) return runShow(context, filter, allYears);
    if (*exportCommand) {
      const std::optional<ExportFormat> named = exportFormatNamed(format);
      if (!named) usageError("--format \"" + format + "\": not csv, json or ndjson");
      if (exportCommand->count("--output") > 0 && output.empty()) {
        usageError("-o: an empty file name; name a file, or - for standard output");
      }
      const ExportStyle style{*named, separatorOption(exportSeparator).value_or(','), emptyZeros};
      return runExport(
          context, style, all, allYears,
          output.empty() || output == "-" ? std::nullopt : std::optional<std::string>(output));
    }
    if (*import) {
      if (import->count("source") == 0) {
        usageError("import: no file named; give a CSV or JSON file, or - for standard input");
      }
      if (!importFormat.empty()) {
        const std::optional<ExportFormat> named = exportFormatNamed(importFormat);
        if (!named) usageError("--format \"" + importFormat + "\": not csv, json or ndjson");
        importOptions.format.format = *named == ExportFormat::kCsv    ? InputFormat::kCsv
                                      : *named == ExportFormat::kJson ? InputFormat::kJson
                                                                      : InputFormat::kNdjson;
      }
      importOptions.format.separator = separatorOption(importSeparator);
      return runImport(context, importOptions);
    }
    if (*add) {
      if (add->count("date") == 0) {
        usageError("add: no date given; give one first, as pklog add 2026-03-15 --miles 5");
      }
      if (dateText.empty()) usageError("add: the date is empty");
      const AddRequest request{*dateOption(dateText, "date", context.rule),
                               measureOption(miles, "--miles"),
                               measureOption(time, "--time"),
                               measureOption(feel, "--feel"),
                               measureOption(weight, "--weight"),
                               addForce};
      if (!request.miles && !request.time && !request.feel && !request.weight) {
        usageError("add: nothing to set; give --miles, --time, --feel or --weight");
      }
      if (namesFebruary29(dateText) && request.date.day == kLeapDayRecord) {
        err << "pklog: note: February 29th shares its record with March 1st, as in the diary: "
               "this sets March 1st's values too\n";
      }
      return runAdd(context, request);
    }
    if (*summary) {
      const std::optional<SummaryPeriod> period = by == "week"    ? SummaryPeriod::kWeek
                                                  : by == "month" ? SummaryPeriod::kMonth
                                                  : by == "year"  ? SummaryPeriod::kYear
                                                                  : std::optional<SummaryPeriod>();
      if (!period) usageError("--by \"" + by + "\": not week, month or year");
      return runSummary(context, *period, filter, allYears);
    }
    if (app.got_subcommand("check")) return runCheck(context);
    if (*plot) return runPlot(context, plotOptions);
    if (*report) return runReport(context, reportOptions);
    if (*backup) {
      return runBackup(context, backupDirectory.empty()
                                    ? std::nullopt
                                    : std::optional<std::string>(backupDirectory));
    }
  } catch (const PklogError& error) {
    out.flush();
    err << "pklog: " << oneLine(error.message) << "\n";
    return error.status;
  } catch (const LogFailure& failure) {
    out.flush();
    err << "pklog: " << oneLine(logFailureText(logPath, failure)) << "\n";
    return kDataStatus;
  }
  return kUsageStatus;
}

}  // namespace pk::pklog
