// The report's timing on a scratch log whose every day of 2026 is written, pinned to that year.
#include "bench/report_timing.hpp"

#include <chrono>
#include <optional>
#include <vector>

#include "bench/statistics.hpp"
#include "pklog/basics/log_dates.hpp"
#include "pklog/pictures/plot_days.hpp"
#include "pklog/pictures/report_html.hpp"
#include "tests/support/log_bytes.hpp"
#include "tests/support/pipe_run.hpp"
#include "tests/support/temp_dir.hpp"

namespace pk {

// The command is timed first and then the same work in-process, both on one written log. A failed
// run returns at once with ok still false and both medians at 0.
ReportTiming measureReport(const std::string& pklog, int runs) {
  test::TempDir dir;
  std::vector<test::LogFields> days;
  // The remainders keep each field in a fixed range while neighbouring days differ: day 1 gives 4,
  // 151, 26 and 2, and the first field stays within 3 to 13.
  for (int day = 1; day <= 365; ++day)
    days.push_back({3 + day % 11, 150 + day % 7, 25 + day % 60, 1 + day % 10});
  dir.writeFile("training.log", test::logOf(days));

  using Clock = std::chrono::steady_clock;
  auto millis = [](Clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
  };
  ReportTiming timing;
  timing.runs = runs;
  std::vector<double> command, render;
  // One pass more than `runs`, since pass 0 is run but not kept; the median is therefore over
  // exactly `runs` values.
  for (int i = 0; i < runs + 1; ++i) {
    const Clock::time_point start = Clock::now();
    const test::RunResult result =
        test::runProgram(pklog, {"--year", "2026", "report", "-o", "report.html"},
                         test::RunOptions{dir.path(), std::nullopt, {}, std::nullopt});
    const Clock::time_point end = Clock::now();
    if (result.status != 0) return timing;
    if (i > 0) command.push_back(millis(end - start));  // the first warms the caches
  }
  const pklog::YearRule rule{2026, 365, 2026};
  for (int i = 0; i < runs + 1; ++i) {
    using namespace std::chrono;
    const Clock::time_point start = Clock::now();
    // Reading the log lies inside the timed stretch, so each pass parses the file anew as the
    // command must.
    const pklog::DatedDays log = pklog::DatedDays::read(dir.file("training.log"), rule);
    const std::string page =
        pklog::reportHtml({2026, log.range(2026y / January / 1, 2026y / December / 31),
                           log.range(2025y / January / 1, 2025y / December / 31), std::nullopt,
                           sys_days{2026y / December / 31}});
    const Clock::time_point end = Clock::now();
    timing.pageBytes = page.size();
    if (i > 0) render.push_back(millis(end - start));
  }
  timing.commandMs = median(command);
  timing.renderMs = median(render);
  // Command failures have already returned, so only an empty page can leave ok false here.
  timing.ok = timing.pageBytes > 0;
  return timing;
}

}  // namespace pk
