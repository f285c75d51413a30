// The pictures' commands: dates read by pklog's own rules, the log read once through the dated
// days, the output written whole.
#include "pklog/commands/plot_command.hpp"

#include <langinfo.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "pklog/basics/pklog_error.hpp"
#include "pklog/commands/output_file.hpp"
#include "pklog/pictures/plot_blocks.hpp"
#include "pklog/pictures/plot_days.hpp"
#include "pklog/pictures/plot_svg.hpp"
#include "pklog/pictures/report_html.hpp"

namespace pk::pklog {

namespace {

using std::chrono::sys_days;

// A chart of more periods than this is no longer a picture of them.
constexpr long kMostPeriods = 4000;

int yearOf(sys_days day) {
  return static_cast<int>(std::chrono::year_month_day{day}.year());
}

// The years a chart can reach: those of its dates, and of the pinned year whose written days
// stand for a date not given; every year from a date given alone on to the last written day, or
// back to the first. None: every year.
std::optional<std::pair<int, int>> yearsShown(std::optional<sys_days> from,
                                              std::optional<sys_days> to,
                                              std::optional<int> pinned) {
  if (!from && !to && !pinned) return std::nullopt;
  int first = pinned.value_or(std::numeric_limits<int>::max());
  int last = pinned.value_or(std::numeric_limits<int>::min());
  for (const std::optional<sys_days>& date : {from, to}) {
    if (!date) continue;
    first = std::min(first, yearOf(*date));
    last = std::max(last, yearOf(*date));
  }
  if (!from && !pinned) first = std::numeric_limits<int>::min();
  if (!to && !pinned) last = std::numeric_limits<int>::max();
  return std::pair(first, last);
}

bool terminalIsUtf8() {
  if (std::setlocale(LC_CTYPE, "") == nullptr) return false;
  const char* codeset = nl_langinfo(CODESET);
  return codeset != nullptr && std::strcmp(codeset, "UTF-8") == 0;
}

int terminalColumns() {
  struct winsize size {};
  if (::ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0) return size.ws_col;
  if (const char* columns = std::getenv("COLUMNS")) {
    const int value = std::atoi(columns);
    if (value > 0) return value;
  }
  return 80;
}

}  // namespace

int runPlot(const CommandContext& context, const PlotRequest& request) {
  std::optional<sys_days> from = request.from;
  std::optional<sys_days> to = request.to;
  const DatedDays log =
      DatedDays::read(context.logPath, context.rule, yearsShown(from, to, context.rule.pinnedYear));
  // By default the written days, of the pinned year when there is one.
  const std::optional<sys_days> first = log.firstWritten(context.rule.pinnedYear);
  const std::optional<sys_days> last = log.lastWritten(context.rule.pinnedYear);
  if (!from) from = to && first && *first > *to ? to : first;
  if (!to) to = from && last && *last < *from ? from : last;
  std::vector<DatedRecord> days;
  if (from && to) {
    const long periods = (*to - *from).count() + 1;
    const long most = request.period == PlotPeriod::kDay    ? kMostPeriods
                      : request.period == PlotPeriod::kWeek ? kMostPeriods * 7
                                                            : kMostPeriods * 30;
    if (periods > most) {
      usageError("plot: " + std::to_string(periods) +
                 " days are too many for one chart; give a shorter range or a longer --by");
    }
    days = log.range(*from, *to);
  }
  PlotSeries series = plotSeries(days, request.measure, request.period);
  if (request.target) series.target = WeeklyTarget{*request.target, series.last};

  if (request.output.empty() && ::isatty(STDOUT_FILENO) == 1) {
    context.out << plotBlocks(series, BlockLayout{terminalColumns(), terminalIsUtf8(), 12});
    return 0;
  }
  writeOutput(context, request.output.empty() ? "-" : request.output, plotSvg(series));
  return 0;
}

int runReport(const CommandContext& context, const ReportRequest& request) {
  using namespace std::chrono;
  const int year = context.rule.pinnedYear ? *context.rule.pinnedYear : context.rule.thisYear;
  const DatedDays log =
      DatedDays::read(context.logPath, context.rule, std::pair(std::max(year - 1, 1), year));
  auto wholeYear = [&](int y) {
    return log.range(std::chrono::year{y} / January / 1, std::chrono::year{y} / December / 31);
  };
  ReportInput input{year, wholeYear(year), {}, request.target, {}};
  if (year > 1) input.lastYear = wholeYear(year - 1);
  const YearRule thisYear{context.rule.thisYear, context.rule.today, context.rule.thisYear};
  if (const std::optional<CalendarDate> today = dateOfDay(context.rule.today, thisYear))
    input.today = toSysDays(*today);
  writeOutput(context, request.output, reportHtml(input));
  return 0;
}

}  // namespace pk::pklog
