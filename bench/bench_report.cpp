// The benchmark report: one run through the seven scenarios with the bytes we send, the bytes
// the curses peer sends for the same frames and the glyph lower bound; the whole-process start-up
// race; the per-key and per-chart costs, and a chart's response at the terminal; the Esc timing;
// and whether each target holds. Prints one Markdown table; the exit status is 1 when a target does
// not hold.
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/bench_files.hpp"
#include "bench/chart_timing.hpp"
#include "bench/key_timing.hpp"
#include "bench/lower_bound.hpp"
#include "bench/micro_bench.hpp"
#include "bench/peer_runs.hpp"
#include "bench/scenarios.hpp"
#include "bench/scripted_run.hpp"
#include "calendar/today_text.hpp"
#include "log/training_log.hpp"

namespace pk {
namespace {

constexpr int kRaceRuns = 200;
constexpr int kKeyTries = 10;
constexpr int kResponseCharts = 300;
constexpr int kLargeLogRecords = 32767;

// Where each run finds its training.log.
struct Directories {
  std::string scratch;
  std::string run;    // the scenarios and the binaries: the window's days with bars
  std::string bars;   // 32,767 records with bars
  std::string empty;  // an empty log
  std::string large;  // 32,767 records below every scale: the empty log's chart
  std::string small;  // the same records up to the window's end only
};

struct ScenarioBytes {
  std::size_t ours = 0;
  std::size_t peer = 0;
  std::size_t bound = 0;
  std::size_t repaint = 0;  // our repaint of the same frames on a terminal of unknown contents
};

bool prepare(Directories& d) {
  d.scratch = makeScratchDirectory();
  if (d.scratch.empty()) return false;
  d.run = d.scratch + "/run";
  d.bars = d.scratch + "/bars";
  d.empty = d.scratch + "/empty";
  d.large = d.scratch + "/large";
  d.small = d.scratch + "/small";
  const DayRecord belowScale{-1, -1, -1, -1};
  const std::pair<const std::string*, std::vector<DayRecord>> logs[] = {
      {&d.run, barsLog(kScenarioEndDay)},
      {&d.bars, barsLog(kLargeLogRecords)},
      {&d.empty, {}},
      {&d.large, std::vector<DayRecord>(kLargeLogRecords, belowScale)},
      {&d.small, std::vector<DayRecord>(kScenarioEndDay, belowScale)},
  };
  for (const auto& [directory, records] : logs) {
    std::error_code error;
    std::filesystem::create_directory(*directory, error);
    if (error || !writeLogFile(*directory + "/" + kLogFileName, records)) return false;
  }
  return true;
}

LocalDate fixedDate() {
  return scenarioDate();
}

// Each frame's bound is taken against the frame before it, which the terminal then shows.
void addUp(const std::vector<RunFrame>& run, const std::vector<std::size_t>& peerBytes,
           ScenarioBytes (&scenarios)[kScenarioCount]) {
  Screen shown = blankScreen();
  for (std::size_t i = 0; i < run.size(); ++i) {
    const std::size_t bound = glyphBytesChanged(shown, run[i].frame.cells, run[i].scrolls);
    shown = run[i].frame.cells;
    if (run[i].scenario == 0) continue;
    ScenarioBytes& scenario = scenarios[run[i].scenario - 1];
    scenario.ours += run[i].bytes;
    scenario.peer += peerBytes[i];
    scenario.bound += bound;
    scenario.repaint += run[i].repaintBytes;
  }
}

std::string number(double value, int decimals) {
  char text[64];
  std::snprintf(text, sizeof text, "%.*f", decimals, value);
  return text;
}

void row(const std::string& what, const std::string& ours, const std::string& peer,
         const std::string& bound, const std::string& target, const char* holds) {
  std::printf("| %s | %s | %s | %s | %s | %s |\n", what.c_str(), ours.c_str(), peer.c_str(),
              bound.c_str(), target.c_str(), holds);
}

// A row with a target; returns whether it holds.
bool targetRow(const std::string& what, const std::string& ours, const std::string& peer,
               const std::string& bound, const std::string& target, bool holds) {
  row(what, ours, peer, bound, target, holds ? "yes" : "**no**");
  return holds;
}

bool byteRows(const ScenarioBytes (&scenarios)[kScenarioCount]) {
  bool all = true;
  for (int i = 0; i < kScenarioCount; ++i) {
    const ScenarioBytes& s = scenarios[i];
    bool holds = s.ours <= s.peer;
    std::string target = "≤ ncurses";
    if (i + 1 == kStartUpScenario) {
      const double ratio = static_cast<double>(s.ours) / static_cast<double>(s.bound);
      holds = holds && ratio <= 1.6;
      target += ", ≤ 1.6 × bound (" + number(ratio, 3) + " ×)";
    }
    if (i + 1 == kScrollScenario) {
      const double share = static_cast<double>(s.ours) / static_cast<double>(s.repaint);
      holds = holds && share < 0.25;
      target += ", < ¼ of a repaint (" + std::to_string(s.repaint) + ": " + number(share, 3) + ")";
    }
    all &= targetRow(std::string(kScenarioNames[i]) + ", bytes", std::to_string(s.ours),
                     std::to_string(s.peer), std::to_string(s.bound), target, holds);
  }
  return all;
}

bool raceRow(const StartUpRace& race) {
  const std::string what = "start, first full menu, quit on typed-ahead q Enter: median of " +
                           std::to_string(kRaceRuns) + " runs, ms";
  if (!race.ok) return targetRow(what, "failed", "failed", "", "ratio ≤ 1.0", false);
  const double ratio = race.oursMs / race.peerMs;
  return targetRow(what, number(race.oursMs, 3), number(race.peerMs, 3), "",
                   "ratio ≤ 1.0 (" + number(ratio, 3) + ")", ratio <= 1.0);
}

bool microRows(const MicroResults& micro) {
  if (!micro.ok) return targetRow("per key, per chart", "failed", "", "", "ratio ≤ 1.1", false);
  row("per key: decode + edit + render of one typed character, ns", number(micro.typedKeyNs, 0), "",
      "", "", "—");
  row("per chart: read 21 records, draw, render (21 bars, 4 MiB log), ns", number(micro.chartNs, 0),
      "", "", "", "—");
  const double ratio = micro.chartLargeNs / micro.chartEmptyNs;
  const bool holds =
      targetRow("chart on a log of 32,767 records (4 MiB) / on an empty log, ns",
                number(micro.chartLargeNs, 0) + " / " + number(micro.chartEmptyNs, 0), "", "",
                "ratio ≤ 1.1 (" + number(ratio, 3) + ")", ratio <= 1.1);
  // Where the difference lies: in the reads, which return records on the one and nothing on the
  // other.
  row("of which: open, read 21 records, close, on the 4 MiB / on the empty log, ns",
      number(micro.readsLargeNs, 0) + " / " + number(micro.readsEmptyNs, 0), "", "",
      "difference " + number(micro.readsLargeNs - micro.readsEmptyNs, 0), "—");
  // The same 21 records read from a log that ends with the window: what the log's size costs.
  row("chart on a log of 32,767 records / on a log of its first 74 days, ns",
      number(micro.chartLargeNs, 0) + " / " + number(micro.chartSmallNs, 0), "", "",
      "ratio " + number(micro.chartLargeNs / micro.chartSmallNs, 3), "—");
  return holds;
}

// What the user waits for: the same two logs, timed at the terminal.
void chartResponseRow(const ChartResponse& chart) {
  const std::string what =
      "the same charts as the user sees them: Enter to the whole chart on the terminal, median "
      "of " +
      std::to_string(kResponseCharts) + ", µs";
  if (!chart.ok) {
    row(what, "failed", "", "", "", "—");
    return;
  }
  row(what, number(chart.firstUs, 1) + " / " + number(chart.secondUs, 1), "", "",
      "ratio " + number(chart.firstUs / chart.secondUs, 3), "—");
}

bool keyRows(const KeyTimings& keys) {
  if (!keys.ran || keys.escapeMs.empty()) {
    return targetRow("Esc and split arrow", "failed", "", "", "≤ 50 ms, one key", false);
  }
  const double worst = *std::max_element(keys.escapeMs.begin(), keys.escapeMs.end());
  bool all =
      targetRow("lone Esc acted on, worst of " + std::to_string(keys.escapeMs.size()) + ", ms",
                number(worst, 1), "", "", "≤ 50 ms", worst <= 50.0);
  all &=
      targetRow("arrow key split across two reads, decoded as one key",
                std::to_string(keys.splitAsOneKey) + " of " + std::to_string(keys.splitTries), "",
                "", "every time", keys.splitTries > 0 && keys.splitAsOneKey == keys.splitTries);
  return all;
}

int report() {
  Directories directories;
  if (!prepare(directories)) {
    std::fprintf(stderr, "cannot write the logs under %s\n", directories.scratch.c_str());
    return 1;
  }
  // The frames, as our renderer sends them, then through curses.
  if (chdir(directories.run.c_str()) != 0) return 1;
  setDateSource(fixedDate);
  const std::vector<RunFrame> run = runScripted(scenarioScript(), kStartUpScenario);
  std::vector<BenchFrame> frames;
  for (const RunFrame& frame : run)
    frames.push_back(frame.frame);
  const std::vector<std::size_t> peerBytes =
      peerFrameBytes(PK_CURSES_PEER, directories.scratch, frames);
  if (peerBytes.empty()) {
    std::fprintf(stderr, "the curses peer failed\n");
    return 1;
  }
  ScenarioBytes scenarios[kScenarioCount];
  addUp(run, peerBytes, scenarios);

  const StartUpRace race =
      raceStartUp(PK_PROGRAM, PK_CURSES_PEER, directories.run, frames.front(), kRaceRuns);
  const KeyTimings keys = measureKeyTimings(PK_PROGRAM, directories.run, kKeyTries);
  const ChartResponse chart = measureChartResponse(PK_PROGRAM, directories.large, directories.empty,
                                                   kScenarioEndDate, kResponseCharts);
  const MicroResults micro = runMicroBenchmarks(
      directories.bars, directories.empty, directories.large, directories.small, kScenarioEndDay);
  if (chdir("/") == 0) std::filesystem::remove_all(directories.scratch);

  std::printf("| Measure | pacekeeper | ncurses | lower bound | target | holds |\n");
  std::printf("|---|--:|--:|--:|---|---|\n");
  bool all = byteRows(scenarios);
  all &= raceRow(race);
  all &= microRows(micro);
  chartResponseRow(chart);
  all &= keyRows(keys);
  std::printf("\n%s\n", all ? "Every target holds." : "Some targets do not hold.");
  return all ? 0 : 1;
}

}  // namespace
}  // namespace pk

int main() {
  return pk::report();
}
