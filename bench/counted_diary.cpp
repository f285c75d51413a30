// The diary's counted scenarios on the test kit's pseudo-terminal. The start-up runs with "q"
// and Enter typed ahead, as the start-up race does. The chart's dialogue is played one step at a
// time, each step's keys typed once the step before has sent all it sends and the program sleeps
// waiting for them, so that every run reads its keys in the same reads; callgrind's counts are
// zeroed through vgdb just before the Enter that asks for the chart and dumped once the chart has
// come, and zeroed again before "q" and Enter for the way out.
#include <chrono>
#include <cstddef>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <stdexcept>
#include <thread>

#include "bench/chart_timing.hpp"
#include "bench/counted_runs.hpp"
#include "bench/counted_scenarios.hpp"
#include "bench/scenarios.hpp"
#include "bench/terminal_runs.hpp"
#include "tests/support/log_bytes.hpp"

namespace pk {

namespace {

// Valgrind runs a program some fifty times slower, on a machine that may be busy.
constexpr std::chrono::milliseconds kStepTimeout{120000};
// The end date of a chart whose window runs from the end of the table over to its start.
constexpr const char* kWrappingEndDate = "1/10";
// How many of the functions that ran the most a count's detail names.
constexpr int kFunctionsShown = 8;

// What the chart and the way out sent before the work on their counts: neither may send more.
constexpr double kChartBytesBefore = 1863;
constexpr double kWayOutBytesBefore = 48;
// The way out is a fixed sequence written, the terminal's settings and the description given back
// and the exit: no frame built (the blank frame's render was 59,000 of its 75,000).
constexpr double kWayOutInstructions = 20000;

// What each step of the chart's dialogue sends, learnt from the program run plainly: the chart's
// and the way out's bytes are counts of their own.
ChartSteps learn(const std::string& pacekeeper, const std::string& directory,
                 const std::string& endDate) {
  ChartSteps steps;
  if (!learnChartSteps({pacekeeper, {}, directory}, endDate, steps)) {
    throw std::runtime_error("the chart's dialogue did not run in " + directory);
  }
  return steps;
}

// Whether the program sleeps in a system call for five looks in a row, as it does once it waits
// for a key.
bool asleep(const test::PtySession& session) {
  int looks = 0;
  for (int tick = 0; tick < 4000 && looks < 5; ++tick) {
    looks = session.processState() == 'S' ? looks + 1 : 0;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return looks >= 5;
}

std::unique_ptr<test::PtySession> started(const std::vector<std::string>& command,
                                          const std::string& directory,
                                          std::string_view typedAhead = {}) {
  const std::vector<std::string> arguments(command.begin() + 1, command.end());
  test::StartOptions options = terminalRun(command.front(), arguments, directory, typedAhead);
  options.env = kCountedEnvironment;
  return std::make_unique<test::PtySession>(options);
}

// A whole run with "q" and Enter typed ahead, to its exit with status 0.
void startAndQuit(const std::vector<std::string>& command, const std::string& directory) {
  const auto session = started(command, directory, "q\r");
  if (session->waitExit(kStepTimeout) != test::exitedWith(0) || session->output().empty()) {
    throw std::runtime_error(command.back() + " did not start and quit: " + session->dump());
  }
}

// Each step's keys once the step before has sent exactly what it sent when it was learnt.
void step(test::PtySession& session, std::string_view keys, const std::string& expected,
          const char* before = nullptr, pid_t callgrind = 0) {
  if (callgrind != 0 && before != nullptr) tellCallgrind(callgrind, before);
  const std::size_t sent = session.output().size();
  session.type(keys);
  if (!readExactly(session, sent, expected.size(), kStepTimeout) || !asleep(session)) {
    throw std::runtime_error("the chart's dialogue went otherwise after \"" + std::string(keys) +
                             "\": " + session.dump());
  }
}

// Start, "m" and Enter and the date, Enter for the chart, a key back to the menu, "q" and Enter;
// what came after those two keys, typed in one write (the learnt steps type them apart, which the
// program may read apart, echoing the "q").
std::string chartDialogue(const std::vector<std::string>& command, const std::string& directory,
                          const std::string& endDate, const ChartSteps& steps, bool callgrind) {
  const auto session = started(command, directory);
  if (!readExactly(*session, 0, steps.start.size(), kStepTimeout) || !asleep(*session)) {
    throw std::runtime_error("no menu from " + command.back() + ": " + session->dump());
  }
  const pid_t pid = callgrind ? session->pid() : 0;
  step(*session, "m\r" + endDate, steps.question);
  step(*session, "\r", steps.chart, "zero", pid);
  if (pid != 0) tellCallgrind(pid, "dump");
  step(*session, "x", steps.menu);
  if (pid != 0) tellCallgrind(pid, "zero");
  const std::size_t before = session->output().size();
  session->type("q\r");
  if (session->waitExit(kStepTimeout) != test::exitedWith(0)) {
    throw std::runtime_error(command.back() + " did not quit: " + session->dump());
  }
  return session->output().substr(before);
}

// The calls from the read that took the chart's Enter to the last write to the terminal before
// the read of the next key.
struct Stretch {
  std::size_t from = 0;
  std::size_t to = 0;
};

Stretch chartStretch(const std::vector<SystemCall>& calls) {
  std::size_t next = 0;
  while (next < calls.size() && !(isRead(calls[next]) && onTerminal(calls[next]) &&
                                  calls[next].text().find('x') != std::string::npos))
    ++next;
  std::optional<std::size_t> enter;
  for (std::size_t i = 0; i < next; ++i) {
    if (isRead(calls[i]) && onTerminal(calls[i]) && calls[i].text() == "\r") enter = i;
  }
  std::optional<std::size_t> last;
  for (std::size_t i = enter.value_or(0); enter && i < next; ++i) {
    if (isWrite(calls[i]) && onTerminal(calls[i])) last = i;
  }
  if (!enter || !last) throw std::runtime_error("no chart among the system calls");
  return {*enter, *last + 1};
}

int recordReads(const std::vector<SystemCall>& calls, const Stretch& stretch) {
  int reads = 0;
  for (std::size_t i = stretch.from; i < stretch.to; ++i) {
    const std::string& path = calls[i].path;
    if (isRead(calls[i]) && path.size() >= 12 &&
        path.compare(path.size() - 12, 12, "training.log") == 0)
      ++reads;
  }
  return reads;
}

// Bytes for a reader: ESC as \e, BEL as \a, other controls in hexadecimal.
std::string escaped(const std::string& bytes) {
  std::string text;
  for (const char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte == 0x1b) {
      text += "\\e";
    } else if (byte == 7) {
      text += "\\a";
    } else if (byte < 0x20 || byte >= 0x7f || c == '`') {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02x", byte);
      text += hex;
    } else {
      text += c;
    }
  }
  return text;
}

void writeLog(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
  if (!out) throw std::runtime_error("cannot write " + path);
}

}  // namespace

std::vector<Count> countDiary(const DiaryPrograms& p) {
  const ChartSteps steps = learn(p.pacekeeper, p.directory, kScenarioEndDate);
  const std::string& scratch = p.scratch;
  const std::vector<std::string> ours{p.pacekeeper};
  const std::vector<std::string> described{p.describedFloor, steps.start, "q\r", steps.quit};
  const std::vector<std::string> floorChart = [&] {
    std::vector<std::string> command{p.floor};
    const std::vector<std::string> arguments =
        chartFloorArguments(steps, kScenarioEndDate, chartRecordOffsets(kScenarioEndDay));
    command.insert(command.end(), arguments.begin(), arguments.end());
    return command;
  }();
  std::vector<Count> counts;

  // Start-up to the menu and quit.
  const std::string oursProfile = scratch + "/start.callgrind";
  const std::string floorProfile = scratch + "/start-floor.callgrind";
  startAndQuit(underCallgrind(oursProfile, ours), p.directory);
  startAndQuit(underCallgrind(floorProfile, described), p.directory);
  counts.push_back({"startup.instructions", "start-up to the menu and quit: instructions",
                    static_cast<double>(instructionsIn(oursProfile)),
                    static_cast<double>(instructionsIn(floorProfile)), "the floor",
                    Limit{Limit::kTimes, 1.5},
                    "most in " + whereInstructionsGo(oursProfile, kFunctionsShown)});
  const std::string oursCalls = scratch + "/start.strace";
  const std::string floorCalls = scratch + "/start-floor.strace";
  startAndQuit(underStrace(oursCalls, ours), p.directory);
  startAndQuit(underStrace(floorCalls, described), p.directory);
  const std::vector<SystemCall> startCalls = readStraceLog(oursCalls);
  const std::vector<SystemCall> startFloor = readStraceLog(floorCalls);
  counts.push_back(
      {"startup.syscalls", "start-up to the menu and quit: system calls",
       static_cast<double>(startCalls.size()), static_cast<double>(startFloor.size()), "the floor",
       Limit{Limit::kOver, 15},
       byNameText(byName(startCalls)) + "; the floor: " + byNameText(byName(startFloor))});

  // The chart and the way out, under callgrind: ours and the floor's.
  const std::string chartProfile = scratch + "/chart.callgrind";
  const std::string floorChartProfile = scratch + "/chart-floor.callgrind";
  chartDialogue(underCallgrind(chartProfile, ours), p.directory, kScenarioEndDate, steps, true);
  chartDialogue(underCallgrind(floorChartProfile, floorChart), p.directory, kScenarioEndDate, steps,
                true);
  counts.push_back({"chart.instructions", "a chart, Enter to its last byte: instructions",
                    static_cast<double>(instructionsIn(chartProfile + ".1")),
                    static_cast<double>(instructionsIn(floorChartProfile + ".1")), "the floor",
                    Limit{Limit::kAtMost, 100000},
                    "most in " + whereInstructionsGo(chartProfile + ".1", kFunctionsShown)});
  counts.push_back({"quit.instructions", "the way out, \"q\" and Enter to the exit: instructions",
                    static_cast<double>(instructionsIn(chartProfile)),
                    static_cast<double>(instructionsIn(floorChartProfile)), "the floor",
                    Limit{Limit::kAtMost, kWayOutInstructions},
                    "most in " + whereInstructionsGo(chartProfile, kFunctionsShown)});

  // The same under strace, and the floor's.
  const std::string chartCalls = scratch + "/chart.strace";
  const std::string floorChartCalls = scratch + "/chart-floor.strace";
  const std::string quitBytes =
      chartDialogue(underStrace(chartCalls, ours), p.directory, kScenarioEndDate, steps, false);
  chartDialogue(underStrace(floorChartCalls, floorChart), p.directory, kScenarioEndDate, steps,
                false);
  const std::vector<SystemCall> chart = readStraceLog(chartCalls);
  const std::vector<SystemCall> floor = readStraceLog(floorChartCalls);
  const Stretch ourStretch = chartStretch(chart);
  const Stretch floorStretch = chartStretch(floor);
  counts.push_back(
      {"chart.syscalls", "a chart, Enter to its last byte: system calls",
       static_cast<double>(ourStretch.to - ourStretch.from),
       static_cast<double>(floorStretch.to - floorStretch.from), "the floor", std::nullopt,
       byNameText(byName(chart, ourStretch.from, ourStretch.to)) +
           "; the floor: " + byNameText(byName(floor, floorStretch.from, floorStretch.to))});
  counts.push_back({"chart.record_reads", "a chart: reads of the log for its 21 records",
                    static_cast<double>(recordReads(chart, ourStretch)), -1, "",
                    Limit{Limit::kAtMost, 2},
                    "the floor: " + std::to_string(recordReads(floor, floorStretch))});
  // A window whose weeks wrap the start of the table: the last days of the year before, then the
  // first ten, on a log that holds them all.
  const std::string wholeYear = scratch + "/whole-year";
  std::filesystem::create_directories(wholeYear);
  writeLog(wholeYear + "/training.log", test::logOf(barsLog(365)));
  const ChartSteps wrapping = learn(p.pacekeeper, wholeYear, kWrappingEndDate);
  const std::string wrappedCalls = scratch + "/chart-wrapped.strace";
  chartDialogue(underStrace(wrappedCalls, ours), wholeYear, kWrappingEndDate, wrapping, false);
  const std::vector<SystemCall> wrapped = readStraceLog(wrappedCalls);
  counts.push_back({"chart.wrapped.record_reads",
                    std::string("a chart ending ") + kWrappingEndDate +
                        ", its weeks wrapping the table's start: reads of the log",
                    static_cast<double>(recordReads(wrapped, chartStretch(wrapped))), -1, "",
                    Limit{Limit::kAtMost, 2}, ""});
  counts.push_back({"chart.bytes", "a chart, Enter to its last byte: bytes",
                    static_cast<double>(steps.chart.size()), -1, "",
                    Limit{Limit::kAtMost, kChartBytesBefore}, ""});
  counts.push_back({"quit.bytes", "the way out: bytes", static_cast<double>(quitBytes.size()), -1,
                    "", Limit{Limit::kAtMost, kWayOutBytesBefore}, "`" + escaped(quitBytes) + "`"});
  return counts;
}

}  // namespace pk
