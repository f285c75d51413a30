// The benchmark report: one run through the seven scenarios with the bytes we send, the bytes
// the curses peer sends for the same frames and the two lower bounds; the whole-process start-up
// race against the minimal ncurses peer and the floor; the per-key and per-chart costs, and a
// chart's response at the terminal against the floor; the Esc timing; pklog's import and export
// against python3's csv module. The byte counts are held to their targets; the times are
// information (the counted bench holds the speed targets). Prints two Markdown tables; the exit
// status is 1 when a byte target does not hold or a run failed.
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/chart_timing.hpp"
#include "bench/key_timing.hpp"
#include "bench/lower_bound.hpp"
#include "bench/micro_bench.hpp"
#include "bench/peer_runs.hpp"
#include "bench/pklog_formats.hpp"
#include "bench/report_timing.hpp"
#include "bench/scenarios.hpp"
#include "bench/scripted_run.hpp"
#include "bench/start_up_race.hpp"
#include "calendar/today_text.hpp"
#include "charts/chart_window.hpp"
#include "log/record_format.hpp"
#include "log/training_log.hpp"
#include "terminal/terminal_description.hpp"
#include "tests/support/log_bytes.hpp"
#include "tests/support/temp_dir.hpp"

namespace pk {
namespace {

constexpr int kRaceRuns = 300;
constexpr int kKeyTries = 10;
constexpr int kResponseCharts = 300;
constexpr int kLargeLogRecords = 32767;
constexpr int kFormatRuns = 15;
constexpr int kReportRuns = 30;

// Where each run finds its training.log.
struct Directories {
  test::TempDir scratch;
  std::string run;    // the scenarios and the binaries: the window's days with bars
  std::string bars;   // 32,767 records with bars
  std::string large;  // 32,767 records below every scale
  std::string small;  // the same records up to the window's end only
  std::string floor;  // the large log again, for the floor
};

struct ScenarioBytes {
  std::size_t ours = 0;
  std::size_t peer = 0;
  std::size_t bound = 0;
  std::size_t moveBound = 0;
  std::size_t repaint = 0;  // our repaint of the same frames on a terminal of unknown contents
};

// What each scenario cost before the start-up work: none may cost a byte more. The start-up's
// figure includes the one byte a clear costs once the cursor is not taken as homed by the region
// reset ("\x1b[2J" for "\x1b[J"): not every terminal homes it.
constexpr std::size_t kEarlierBytes[kScenarioCount] = {377, 1, 43, 54, 468, 1740, 357};
// What the first frame has gained since: the cursor hidden before it is drawn (civis), its colour
// set for the run (Cs) and the description's whole cnorm for "\x1b[?25h" once; taken from the
// description the bytes are rendered for.
struct CursorBytes {
  std::size_t hide = 0;
  std::size_t colour = 0;
  std::size_t showMore = 0;
  std::size_t all() const { return hide + colour + showMore; }
};

// Throws when a log cannot be written.
void prepare(Directories& d) {
  const test::LogFields belowScale{-1, -1, -1, -1};
  const struct {
    std::string* directory;
    const char* name;
    std::vector<test::LogFields> records;
  } logs[] = {
      {&d.run, "run", barsLog(kScenarioEndDay)},
      {&d.bars, "bars", barsLog(kLargeLogRecords)},
      {&d.large, "large", std::vector<test::LogFields>(kLargeLogRecords, belowScale)},
      {&d.small, "small", std::vector<test::LogFields>(kScenarioEndDay, belowScale)},
      {&d.floor, "floor", std::vector<test::LogFields>(kLargeLogRecords, belowScale)},
  };
  for (const auto& log : logs) {
    *log.directory = d.scratch.file(log.name);
    std::filesystem::create_directory(*log.directory);
    d.scratch.writeFile(std::string(log.name) + "/" + kLogFileName, test::logOf(log.records));
  }
}

// Our binary on the large and the small log, then the floor handed what it sent on the large one
// and reading the same records; empty on a failure.
std::vector<double> measureCharts(const Directories& d) {
  ChartSteps steps;
  if (!learnChartSteps({PACEKEEPER_BINARY, {}, d.large}, kScenarioEndDate, steps)) return {};
  const std::string offsets = chartRecordOffsets(kScenarioEndDay);
  const std::vector<ChartContestant> contestants{
      {PACEKEEPER_BINARY, {}, d.large},
      {PACEKEEPER_BINARY, {}, d.small},
      {PK_FLOOR, chartFloorArguments(steps, kScenarioEndDate, offsets), d.floor},
  };
  return measureChartResponses(contestants, kScenarioEndDate, kResponseCharts);
}

LocalDate fixedDate() {
  return scenarioDate();
}

// Each frame's bound is taken against the frame before it, which the terminal then shows.
void addUp(const std::vector<RunFrame>& run, const std::vector<std::size_t>& peerBytes,
           ScenarioBytes (&scenarios)[kScenarioCount]) {
  BenchFrame shown;
  shown.cells = blankScreen();
  for (std::size_t i = 0; i < run.size(); ++i) {
    const std::size_t bound = glyphBytesChanged(shown.cells, run[i].frame.cells, run[i].scrolls);
    const std::size_t moveBound = glyphAndMoveBytes(shown, run[i].frame, run[i].scrolls);
    shown = run[i].frame;
    if (run[i].scenario == 0) continue;
    ScenarioBytes& scenario = scenarios[run[i].scenario - 1];
    scenario.ours += run[i].bytes;
    scenario.peer += peerBytes[i];
    scenario.bound += bound;
    scenario.moveBound += moveBound;
    scenario.repaint += run[i].repaintBytes;
  }
}

std::string number(double value, int decimals) {
  char text[64];
  std::snprintf(text, sizeof text, "%.*f", decimals, value);
  return text;
}

// The columns after the measure's name.
struct Cells {
  std::string ours;
  std::string peer;
  std::string floor;
  std::string bound;
  std::string moveBound;
  std::string target;
};

void row(const std::string& what, const Cells& cells, const char* holds) {
  std::printf("| %s | %s | %s | %s | %s | %s | %s | %s |\n", what.c_str(), cells.ours.c_str(),
              cells.peer.c_str(), cells.floor.c_str(), cells.bound.c_str(), cells.moveBound.c_str(),
              cells.target.c_str(), holds);
}

// A row with a target; returns whether it holds.
bool targetRow(const std::string& what, const Cells& cells, bool holds) {
  row(what, cells, holds ? "yes" : "**no**");
  return holds;
}

std::string times(double ratio) {
  return number(ratio, 3) + " ×";
}

bool byteRows(const ScenarioBytes (&scenarios)[kScenarioCount], const CursorBytes& cursor) {
  bool all = true;
  for (int i = 0; i < kScenarioCount; ++i) {
    const ScenarioBytes& s = scenarios[i];
    const bool first = i + 1 == kStartUpScenario;
    const std::size_t allowed = kEarlierBytes[i] + (first ? cursor.all() : 0);
    bool holds = s.ours <= allowed && s.ours <= s.peer;
    std::string target = "≤ " + std::to_string(kEarlierBytes[i]) + " (before)";
    if (first) {
      target += " + " + std::to_string(cursor.all()) + " for the cursor (civis " +
                std::to_string(cursor.hide) + ", colour " + std::to_string(cursor.colour) +
                ", cnorm " + std::to_string(cursor.showMore) + " more)";
    }
    target += ", ≤ ncurses";
    if (first) {
      // The glyphs' bound knows nothing of the cursor: its bytes are left out of the ratio.
      const double ratio =
          static_cast<double>(s.ours - cursor.all()) / static_cast<double>(s.bound);
      holds = holds && ratio <= 1.6;
      target += ", ≤ 1.6 × glyphs without them (" + times(ratio) + ")";
    }
    if (i + 1 == kScrollScenario) {
      const double share = static_cast<double>(s.ours) / static_cast<double>(s.repaint);
      holds = holds && share < 0.25;
      target += ", < ¼ of a repaint (" + std::to_string(s.repaint) + ": " + number(share, 3) + ")";
    }
    const double slack = static_cast<double>(s.ours) / static_cast<double>(s.moveBound);
    Cells cells{std::to_string(s.ours),
                std::to_string(s.peer),
                "",
                std::to_string(s.bound),
                std::to_string(s.moveBound) + " (" + times(slack) + ")",
                target};
    all &= targetRow(std::string(kScenarioNames[i]) + ", bytes", cells, holds);
  }
  return all;
}

CursorBytes cursorBytes() {
  const TerminalCapabilities terminal = benchTerminal();
  CursorBytes bytes;
  bytes.hide = terminal.hideCursor.size();
  bytes.colour = terminal.setCursorColour.size();
  bytes.showMore = terminal.showCursor.size() - kVt100ShowCursor.size();
  return bytes;
}

// The times are information beside the counts, which hold the targets: a shared machine moves
// them by more than the work left to cut. A run that failed still fails.
void raceRow(const StartUpRace& race, bool& all) {
  const std::string what = "start, first full menu, quit on typed-ahead q Enter: median of " +
                           std::to_string(kRaceRuns) + " runs, ms";
  if (!race.ok) {
    all &= targetRow(what, {"failed", "failed", "failed", "", "", ""}, false);
    return;
  }
  const double toPeer = race.oursMs / race.peerMs;
  const double toFloor = race.oursMs / race.describedFloorMs;
  row(what,
      {number(race.oursMs, 3), number(race.peerMs, 3),
       number(race.describedFloorMs, 3) + " (without the description " + number(race.floorMs, 3) +
           ")",
       "", "",
       times(toPeer) + " ncurses, " + times(toFloor) + " the floor reading the description"},
      "—");
}

bool microRows(const MicroResults& micro) {
  if (!micro.ok) return targetRow("per key, per chart", {"failed", "", "", "", "", ""}, false);
  row("per key: decode + edit + render of one typed character, ns",
      {number(micro.typedKeyNs, 0), "", "", "", "", ""}, "—");
  row("per chart: read 21 records, draw, render (21 bars, 4 MiB log), ns",
      {number(micro.chartNs, 0), "", "", "", "", ""}, "—");
  // The same 21 records read from a log that ends with the window: what the log's size costs.
  const double ratio = micro.chartLargeNs / micro.chartSmallNs;
  row("chart on a log of 32,767 records (4 MiB) / on a log of its first 74 days, ns",
      {number(micro.chartLargeNs, 0) + " / " + number(micro.chartSmallNs, 0), "", "", "", "",
       "ratio " + number(ratio, 3)},
      "—");
  return true;
}

// What the user waits for: the chart on the large log, against the floor sending the same bytes
// after the same reads; and on the small log, for the scale.
bool chartResponseRows(const std::vector<double>& us) {
  const std::string what =
      "a chart as the user sees it (4 MiB log): Enter to the whole chart on the terminal, median "
      "of " +
      std::to_string(kResponseCharts) + ", µs";
  if (us.size() != 3) return targetRow(what, {"failed", "", "failed", "", "", ""}, false);
  row(what, {number(us[0], 1), "", number(us[2], 1), "", "", times(us[0] / us[2]) + " the floor"},
      "—");
  row("the same chart on the log of its first 74 days, µs",
      {number(us[1], 1), "", "", "", "", "4 MiB / 74 days " + number(us[0] / us[1], 3)}, "—");
  return true;
}

bool keyRows(const KeyTimings& keys) {
  if (!keys.ran || keys.escapeMs.empty()) {
    return targetRow("Esc and split arrow", {"failed", "", "", "", "", "one key"}, false);
  }
  const double worst = *std::max_element(keys.escapeMs.begin(), keys.escapeMs.end());
  row("lone Esc acted on, worst of " + std::to_string(keys.escapeMs.size()) + ", ms",
      {number(worst, 1), "", "", "", "", "50 ms meant"}, "—");
  const std::string split =
      std::to_string(keys.splitAsOneKey) + " of " + std::to_string(keys.splitTries);
  return targetRow("arrow key split across two reads, decoded as one key",
                   {split, "", "", "", "", "every time"},
                   keys.splitTries > 0 && keys.splitAsOneKey == keys.splitTries);
}

// pklog against python3's csv module: a table of its own, as its columns differ.
bool formatRows(const std::vector<FormatTiming>& timings) {
  std::printf("\n| pklog, median of %d runs | pklog, ms | python3 csv, ms | ratio | ran |\n",
              kFormatRuns);
  std::printf("|---|--:|--:|---|---|\n");
  bool all = true;
  for (const FormatTiming& t : timings) {
    const double ratio = t.pythonMs > 0 ? t.pklogMs / t.pythonMs : 0;
    std::printf("| %s | %s | %s | %s python3 | %s |\n", t.what.c_str(),
                t.ok ? number(t.pklogMs, 1).c_str() : "failed",
                t.ok ? number(t.pythonMs, 1).c_str() : "failed", times(ratio).c_str(),
                t.ok ? "yes" : "**no**");
    all &= t.ok;
  }
  return all;
}

bool reportRows(const ReportTiming& timing) {
  const std::string what = "pklog report, a year of 365 written days, fork to exit, median of " +
                           std::to_string(timing.runs) + ", ms";
  if (!timing.ok) return targetRow(what, {"failed", "", "", "", "", ""}, false);
  row("the same page made in-process (log read, " + std::to_string(timing.pageBytes) +
          " bytes of HTML), ms",
      {number(timing.renderMs, 2), "", "", "", "", ""}, "—");
  row(what, {number(timing.commandMs, 2), "", "", "", "", "50 ms meant"}, "—");
  return true;
}

int report() {
  Directories directories;
  try {
    prepare(directories);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "cannot write the logs under %s: %s\n", directories.scratch.path().c_str(),
                 error.what());
    return 1;
  }
  // The frames, as our renderer sends them, then through curses.
  if (chdir(directories.run.c_str()) != 0) return 1;
  const std::vector<RunFrame> run = runScripted(scenarioScript(), kStartUpScenario, fixedDate);
  std::vector<BenchFrame> frames;
  for (const RunFrame& frame : run)
    frames.push_back(frame.frame);
  const std::vector<std::size_t> peerBytes =
      peerFrameBytes(PK_CURSES_PEER, directories.scratch.path(), frames);
  if (peerBytes.empty()) {
    std::fprintf(stderr, "the curses peer failed\n");
    return 1;
  }
  ScenarioBytes scenarios[kScenarioCount];
  addUp(run, peerBytes, scenarios);

  const StartUpRace race =
      raceStartUp(PACEKEEPER_BINARY, PK_MINIMAL_PEER, PK_FLOOR, PK_DESCRIBED_FLOOR, directories.run,
                  frames.front(), kRaceRuns);
  const KeyTimings keys = measureKeyTimings(PACEKEEPER_BINARY, directories.run, kKeyTries);
  const std::vector<double> chartUs = measureCharts(directories);
  const MicroResults micro =
      runMicroBenchmarks(directories.bars, directories.large, directories.small, kScenarioEndDay);
  const std::vector<FormatTiming> formats =
      timePklogFormats(PKLOG_BINARY, directories.scratch.path(), kFormatRuns);
  const ReportTiming reportTiming = measureReport(PKLOG_BINARY, kReportRuns);
  // Out of the scratch directory, which goes with `directories`.
  if (chdir("/") != 0) std::perror("chdir /");

  std::printf(
      "| Measure | pacekeeper | ncurses | floor | bound: glyphs | bound: glyphs and moves | "
      "target | holds |\n");
  std::printf("|---|--:|--:|--:|--:|--:|---|---|\n");
  bool all = byteRows(scenarios, cursorBytes());
  raceRow(race, all);
  all &= microRows(micro);
  all &= chartResponseRows(chartUs);
  all &= keyRows(keys);
  all &= reportRows(reportTiming);
  all &= formatRows(formats);
  std::printf("\n%s\n", all ? "Every byte target holds; the times are information."
                            : "Some targets do not hold.");
  return all ? 0 : 1;
}

}  // namespace
}  // namespace pk

int main() {
  try {
    return pk::report();
  } catch (const std::exception& error) {
    std::fprintf(stderr, "%s\n", error.what());
    return 1;
  }
}
