// show, export and summary: the log read whole through a read-only descriptor, then printed.
#include "pklog/reading_commands.hpp"

#include <sys/stat.h>

#include <chrono>
#include <cstdio>

#include "pklog/day_table.hpp"
#include "pklog/new_file.hpp"
#include "pklog/period_totals.hpp"
#include "pklog/pklog_error.hpp"

namespace pk::pklog {

int runShow(const CommandContext& context, const DayFilter& filter) {
  const LogFile log(context.logPath, LogFile::Mode::kRead);
  // The log is only read here, so showing it cannot change it.
  context.out << dayTable(logDays(readLog(log), context.rule, filter));
  return 0;
}

int runExport(const CommandContext& context, ExportFormat format, bool all,
              const std::optional<std::string>& outputPath) {
  const LogFile log(context.logPath, LogFile::Mode::kRead);
  // The whole text is made before the output is touched, so a log that fails to read leaves an
  // existing output file as it was.
  const std::string text = exportText(logDays(readLog(log), context.rule, {all, {}, {}}), format);
  if (!outputPath) {
    context.out << text;
    return 0;
  }
  struct stat status {};
  // Device and inode are compared, not names, so a link or another spelling of the log's path is
  // caught too. A failed stat, as for an output not yet there, skips the test.
  if (::stat(outputPath->c_str(), &status) == 0 && status.st_dev == log.device() &&
      status.st_ino == log.inode()) {
    usageError(*outputPath + ": is the log itself; export to another file");
  }
  writeWholeFile(*outputPath, text);
  return 0;
}

int runSummary(const CommandContext& context, SummaryPeriod period, const DayFilter& filter) {
  const LogFile log(context.logPath, LogFile::Mode::kRead);
  DayFilter written = filter;
  // Totals are taken with this switched off whatever the caller asked; the filter's other fields
  // still apply.
  written.all = false;
  const std::vector<LogDay> days = logDays(readLog(log), context.rule, written);
  context.out << periodTable(periodTotals(days, period == SummaryPeriod::kWeek));
  return 0;
}

}  // namespace pk::pklog
