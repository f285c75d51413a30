// CLI11 parses; the options every command shares are read here, each subcommand's own by the
// subcommand, and a failure of any kind becomes one line "pklog: ..." and its exit status.
#include "pklog/cli/command_line.hpp"

#include <CLI/CLI.hpp>
#include <cerrno>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "pklog/basics/log_failure_text.hpp"
#include "pklog/basics/pklog_error.hpp"
#include "pklog/cli/report_stream.hpp"
#include "pklog/cli/subcommand.hpp"
#include "pklog/cli/usage_messages.hpp"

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

// Every subcommand, in the order --help lists them.
std::vector<std::unique_ptr<Subcommand>> allSubcommands() {
  std::vector<std::unique_ptr<Subcommand>> all;
  all.push_back(showLine());
  all.push_back(exportLine());
  all.push_back(importLine());
  all.push_back(activitiesLine());
  all.push_back(addLine());
  all.push_back(summaryLine());
  all.push_back(checkLine());
  all.push_back(backupLine());
  all.push_back(mergeLine());
  all.push_back(gitSetupLine());
  all.push_back(plotLine());
  all.push_back(reportLine());
  return all;
}

// The options before the subcommand.
struct CommonOptions {
  std::string logPath = "training.log";
  CLI::Option* year = nullptr;
  std::string yearText;
};

// --year: four digits, so that "26" is not taken for the year 26.
std::optional<int> pinnedYear(const CommonOptions& options) {
  if (options.year->count() == 0) return std::nullopt;
  const std::string& text = options.yearText;
  const bool fourDigits =
      text.size() == 4 && text.find_first_not_of("0123456789") == std::string::npos;
  const std::optional<int> year = fourDigits ? readYear(text) : std::nullopt;
  if (!year)
    usageError("--year \"" + text + "\": not a year of four digits; give it whole, as 2026");
  return year;
}

std::string oneLine(std::string text) {
  while (!text.empty() && text.back() == '\n')
    text.pop_back();
  for (char& c : text)
    if (c == '\n') c = ' ';
  return text;
}

// The command's own run, its failures as lines on `err`.
int runGiven(Subcommand* command, const CommonOptions& options, std::ostream& out,
             std::ostream& err) {
  try {
    if (command == nullptr) {
      usageError(std::string("no command given; give one of ") + kCommandNames +
                 " (pklog --help tells more)");
    }
    const CommandContext context{options.logPath, currentYearRule(pinnedYear(options)), out, err};
    return command->run(context);
  } catch (const PklogError& error) {
    out.flush();
    err << "pklog: " << oneLine(error.message) << "\n";
    return error.status;
  } catch (const LogFailure& failure) {
    out.flush();
    err << "pklog: " << oneLine(logFailureText(options.logPath, failure)) << "\n";
    return kDataStatus;
  }
}

// A report that did not reach standard output is a failure of the command, told by what it was.
int checkedReport(int status, const char* report, std::ostream& out, std::ostream& err) {
  if (out.flush()) return status;
  const int failure = writeFailureOf(out);
  err << "pklog: standard output: " << report << " could not be written"
      << (failure != 0 ? std::string(": ") + std::strerror(failure) : std::string()) << "\n";
  return status == 0 ? kDataStatus : status;
}

}  // namespace

int runCommandLine(int argc, char** argv, std::ostream& out, std::ostream& err) {
  CLI::App app{kDescription, "pklog"};
  app.set_version_flag("--version", std::string("pklog ") + PACEKEEPER_VERSION);
  // A missing command, file or date is told in pklog's words, not refused by CLI11.
  app.require_subcommand(0, 1);
  app.fallthrough();

  CommonOptions options;
  app.add_option("-f,--file", options.logPath, "the log (default: training.log in this directory)");
  options.year = app.add_option(
      "--year", options.yearText,
      "that year's days, from the log or its archive; the year of dates without one");

  const std::vector<std::unique_ptr<Subcommand>> commands = allSubcommands();
  std::vector<CLI::App*> defined;
  for (const std::unique_ptr<Subcommand>& command : commands)
    defined.push_back(command->define(app));

  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& error) {
    if (error.get_exit_code() == 0) {
      return checkedReport(app.exit(error, out, err), "the help", out, err);
    }
    err << "pklog: " << usageMessage(error, app) << "\n";
    return kUsageStatus;
  }

  Subcommand* given = nullptr;
  for (std::size_t i = 0; i < commands.size(); ++i)
    if (defined[i]->parsed()) given = commands[i].get();
  const int status = runGiven(given, options, out, err);
  return given != nullptr ? checkedReport(status, given->report(), out, err) : status;
}

}  // namespace pk::pklog
