// show, export and summary: the log read whole through a read-only descriptor, then printed.
#include "pklog/commands/reading_commands.hpp"

#include "pklog/basics/pklog_error.hpp"
#include "pklog/commands/output_file.hpp"
#include "pklog/days/day_table.hpp"
#include "pklog/days/log_archives.hpp"
#include "pklog/days/period_totals.hpp"

namespace pk::pklog {

namespace {

// The days of the years asked for, from the log and the archives beside it.
std::vector<LogDay> daysOf(const CommandContext& context, LogFile& log, const DayFilter& filter,
                           bool allYears) {
  const YearChoice choice{allYears ? std::nullopt : context.rule.pinnedYear, allYears};
  const LogToday today{context.rule.thisYear, context.rule.today};
  return keptDays(readKeptLog(log, choice), today, choice, filter);
}

}  // namespace

int runShow(const CommandContext& context, const DayFilter& filter, bool allYears) {
  LogFile log = openedLog(context.logPath);
  context.out << dayTable(daysOf(context, log, filter, allYears));
  return 0;
}

int runExport(const CommandContext& context, const ExportStyle& style, bool all, bool allYears,
              const std::optional<std::string>& outputPath) {
  LogFile log = openedLog(context.logPath);
  const std::string text = exportText(daysOf(context, log, {all, {}, {}}, allYears), style);
  if (!outputPath) {
    context.out << text;
    return 0;
  }
  writeOutput(context, *outputPath, text);
  return 0;
}

int runSummary(const CommandContext& context, SummaryPeriod period, const DayFilter& filter,
               bool allYears) {
  LogFile log = openedLog(context.logPath);
  DayFilter written = filter;
  written.all = false;
  // By year, every year kept is a row: the log alone would show only the years it still holds.
  const bool everyYear = allYears || (period == SummaryPeriod::kYear && !context.rule.pinnedYear);
  const std::vector<LogDay> days = daysOf(context, log, written, everyYear);
  context.out << periodTable(periodTotals(days, period), overallTotals(days));
  return 0;
}

}  // namespace pk::pklog
