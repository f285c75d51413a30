// Chart cycles: "m", Enter and the end date typed, the Enter timed until the chart has arrived,
// then a key back to the menu. A first, untimed cycle learns how many bytes each step sends; the
// timed cycles then read exactly that many, so no quiet wait enters a timing.
#include "bench/chart_timing.hpp"

#include <chrono>
#include <cstddef>

#include "bench/pty_process.hpp"
#include "bench/statistics.hpp"

namespace pk {

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kQuietMs = 150;
constexpr int kStepTimeoutMs = 2000;
constexpr int kWarmUpCharts = 10;

struct ChartRun {
  PtyChild child;
  ChartSteps steps;
  std::vector<double> us;
};

bool quietStep(PtyChild& child, std::string_view keys, std::string& output) {
  return typeKeys(child, keys) && readOutput(child, output, kQuietMs) && !output.empty();
}

// Reads until `count` bytes have come; false on a timeout or the program's end.
bool readExactly(PtyChild& child, std::size_t count) {
  std::string output;
  const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(kStepTimeoutMs);
  while (output.size() < count) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0 || readOnce(child, output, static_cast<int>(left)) <= 0) return false;
  }
  return output.size() == count;
}

bool start(ChartRun& run, const ChartContestant& program, const std::string& date) {
  run.child = startInPty(program.path, program.arguments, {}, program.directory);
  if (run.child.pid < 0) return false;
  return readOutput(run.child, run.steps.start, kQuietMs) && !run.steps.start.empty() &&
         quietStep(run.child, "m\r" + date, run.steps.question) &&
         quietStep(run.child, "\r", run.steps.chart) && quietStep(run.child, "x", run.steps.menu);
}

bool timedCycle(ChartRun& run, const std::string& date, bool keep) {
  if (!typeKeys(run.child, "m\r" + date) || !readExactly(run.child, run.steps.question.size())) {
    return false;
  }
  const Clock::time_point sent = Clock::now();
  if (!typeKeys(run.child, "\r") || !readExactly(run.child, run.steps.chart.size())) return false;
  const Clock::time_point shown = Clock::now();
  if (keep) run.us.push_back(std::chrono::duration<double, std::micro>(shown - sent).count());
  return typeKeys(run.child, "x") && readExactly(run.child, run.steps.menu.size());
}

bool finish(ChartRun& run) {
  if (run.child.pid < 0) return false;
  run.steps.quit.clear();
  return typeKeys(run.child, "q\r") && finishChild(run.child, run.steps.quit) == 0;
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
