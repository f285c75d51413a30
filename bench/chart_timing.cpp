// Chart cycles: "m", Enter and the end date typed, the Enter timed until the chart has arrived,
// then a key back to the menu. A first, untimed cycle learns how many bytes each step sends; the
// timed cycles then read exactly that many, so no quiet wait enters a timing.
#include "bench/chart_timing.hpp"

#include <chrono>
#include <cstddef>
#include <exception>
#include <memory>

#include "bench/statistics.hpp"
#include "bench/terminal_runs.hpp"
#include "charts/chart_window.hpp"
#include "log/record_format.hpp"

namespace pk {

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

constexpr milliseconds kQuiet{150};
constexpr milliseconds kStepTimeout{2000};
constexpr int kWarmUpCharts = 10;

struct ChartRun {
  std::unique_ptr<test::PtySession> session;
  ChartSteps steps;
  std::vector<double> us;
};

bool start(ChartRun& run, const ChartContestant& program, const std::string& date) {
  try {
    run.session = std::make_unique<test::PtySession>(
        terminalRun(program.path, program.arguments, program.directory));
  } catch (const std::exception&) {
    return false;
  }
  test::PtySession& s = *run.session;
  return quietStep(s, {}, kQuiet, run.steps.start) &&
         quietStep(s, "m\r" + date, kQuiet, run.steps.question) &&
         quietStep(s, "\r", kQuiet, run.steps.chart) && quietStep(s, "x", kQuiet, run.steps.menu);
}

// Each step must send exactly what it sent while the steps were learnt. The chart has arrived
// with its last byte, as it was read.
bool timedCycle(ChartRun& run, const std::string& date, bool keep) {
  test::PtySession& s = *run.session;
  std::size_t before = s.output().size();
  s.type("m\r" + date);
  if (!readExactly(s, before, run.steps.question.size(), kStepTimeout)) return false;
  before = s.output().size();
  const Clock::time_point sent = Clock::now();
  s.type("\r");
  if (!readExactly(s, before, run.steps.chart.size(), kStepTimeout)) return false;
  const Clock::time_point shown = s.lastOutputTime();
  if (keep) run.us.push_back(std::chrono::duration<double, std::micro>(shown - sent).count());
  before = s.output().size();
  s.type("x");
  return readExactly(s, before, run.steps.menu.size(), kStepTimeout);
}

bool finish(ChartRun& run) {
  return run.session && quit(*run.session, run.steps.quit);
}

}  // namespace

bool learnChartSteps(const ChartContestant& program, const std::string& endDate,
                     ChartSteps& steps) {
  ChartRun run;
  const bool ok = start(run, program, endDate);
  if (!finish(run) || !ok) return false;
  steps = run.steps;
  return !steps.quit.empty();
}

std::string chartRecordOffsets(int endDay) {
  std::string offsets;
  for (int position = 0; position < kWindowLength; ++position) {
    const DayNumber day = windowEffectiveDay(static_cast<DayNumber>(endDay), position);
    if (!offsets.empty()) offsets += ',';
    offsets += std::to_string(recordPosition(day));
  }
  return offsets;
}

std::vector<std::string> chartFloorArguments(const ChartSteps& steps, const std::string& endDate,
                                             const std::string& offsets) {
  return {steps.start,    "q\r", steps.quit, "training.log", offsets, "m\r" + endDate,
          steps.question, "0",   "\r",       steps.chart,    "1",     "x",
          steps.menu,     "0"};
}

std::vector<double> measureChartResponses(const std::vector<ChartContestant>& contestants,
                                          const std::string& endDate, int charts) {
  std::vector<ChartRun> runs(contestants.size());
  bool ok = true;
  for (std::size_t i = 0; ok && i < runs.size(); ++i) {
    ok = start(runs[i], contestants[i], endDate) &&
         runs[i].steps.chart.size() == runs.front().steps.chart.size();
  }
  for (int cycle = 0; ok && cycle < kWarmUpCharts + charts; ++cycle) {
    for (ChartRun& run : runs)
      ok = ok && timedCycle(run, endDate, cycle >= kWarmUpCharts);
  }
  for (ChartRun& run : runs)
    ok = finish(run) && ok;
  if (!ok) return {};
  std::vector<double> medians;
  for (const ChartRun& run : runs)
    medians.push_back(median(run.us));
  return medians;
}

}  // namespace pk
