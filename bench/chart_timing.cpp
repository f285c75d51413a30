// Chart cycles: "m", Enter and the end date typed, the Enter timed until the chart has arrived,
// then a key back to the menu. A first, untimed cycle learns how many bytes each step sends; the
// timed cycles then read exactly that many, so no quiet wait enters a timing.
#include "bench/chart_timing.hpp"

#include <chrono>
#include <cstddef>
#include <vector>

#include "bench/pty_process.hpp"
#include "bench/statistics.hpp"

namespace pk {

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kQuietMs = 150;
constexpr int kStepTimeoutMs = 2000;
constexpr int kWarmUpCharts = 10;

// The bytes each step of a cycle sends.
struct CycleBytes {
  std::size_t question = 0;  // "m", Enter and the date: the question with its answer
  std::size_t chart = 0;     // Enter: the whole chart
  std::size_t menu = 0;      // any key: back to the full menu
};

struct ChartRun {
  PtyChild child;
  CycleBytes bytes;
  std::vector<double> us;
};

std::size_t quietStep(PtyChild& child, std::string_view keys) {
  std::string output;
  if (!typeKeys(child, keys) || !readOutput(child, output, kQuietMs)) return 0;
  return output.size();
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

bool start(ChartRun& run, const std::string& binary, const std::string& directory,
           const std::string& date) {
  run.child = startInPty(binary, {}, {}, directory);
  if (run.child.pid < 0) return false;
  std::string menu;
  if (!readOutput(run.child, menu, kQuietMs) || menu.empty()) return false;
  run.bytes.question = quietStep(run.child, "m\r" + date);
  run.bytes.chart = quietStep(run.child, "\r");
  run.bytes.menu = quietStep(run.child, "x");
  return run.bytes.question > 0 && run.bytes.chart > 0 && run.bytes.menu > 0;
}

bool timedCycle(ChartRun& run, const std::string& date, bool keep) {
  if (!typeKeys(run.child, "m\r" + date) || !readExactly(run.child, run.bytes.question)) {
    return false;
  }
  const Clock::time_point sent = Clock::now();
  if (!typeKeys(run.child, "\r") || !readExactly(run.child, run.bytes.chart)) return false;
  const Clock::time_point shown = Clock::now();
  if (keep) run.us.push_back(std::chrono::duration<double, std::micro>(shown - sent).count());
  return typeKeys(run.child, "x") && readExactly(run.child, run.bytes.menu);
}

bool finish(ChartRun& run) {
  if (run.child.pid < 0) return false;
  std::string rest;
  return typeKeys(run.child, "q\r") && finishChild(run.child, rest) == 0;
}

}  // namespace

ChartResponse measureChartResponse(const std::string& binary, const std::string& firstDirectory,
                                   const std::string& secondDirectory, const std::string& endDate,
                                   int charts) {
  ChartResponse response;
  ChartRun first;
  ChartRun second;
  bool ok = start(first, binary, firstDirectory, endDate) &&
            start(second, binary, secondDirectory, endDate) &&
            first.bytes.chart == second.bytes.chart;
  for (int i = 0; ok && i < kWarmUpCharts + charts; ++i) {
    const bool keep = i >= kWarmUpCharts;
    ok = timedCycle(first, endDate, keep) && timedCycle(second, endDate, keep);
  }
  ok = finish(first) && ok;
  ok = finish(second) && ok;
  if (!ok) return response;
  response.ok = true;
  response.firstUs = median(first.us);
  response.secondUs = median(second.us);
  return response;
}

}  // namespace pk
