// Google Benchmark runs of the typed key and the chart. Both use manual timing, so that setting
// up the terminal's prior state between iterations is not counted.
#include "bench/micro_bench.hpp"

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <sstream>

#include "app/chart_dialogue.hpp"
#include "app/program.hpp"
#include "log/training_log.hpp"
#include "terminal/key_decoder.hpp"
#include "terminal/renderer.hpp"

namespace pk {

namespace {

using Clock = std::chrono::steady_clock;

// The typed answer grows to this length, is erased key by key (not timed), and grows again.
constexpr int kAnswerLength = 30;

struct Typing {
  benchmark::State* state = nullptr;
  KeyDecoder decoder;
  Renderer renderer;
  std::string bytes;
  int typed = 0;
  bool erasing = false;
  bool timing = false;
  bool done = false;
  Clock::time_point started;
};

// Called each time the program waits for a key, right after it rendered the frame: the end of
// one timed key and the start of the next.
ConsoleIo::FetchResult typingKeys(void* context, std::deque<KeyPress>& queue, bool wait) {
  auto& typing = *static_cast<Typing*>(context);
  if (!wait) return {};
  if (typing.timing) {
    typing.state->SetIterationTime(
        std::chrono::duration<double>(Clock::now() - typing.started).count());
    typing.timing = false;
  }
  if (typing.done) return {ConsoleIo::Fetch::EndOfInput, 0};
  if (typing.typed == kAnswerLength) typing.erasing = true;
  if (typing.erasing) {
    typing.decoder.feed("\x7f", queue);
    typing.erasing = --typing.typed > 0;
    return {};
  }
  if (!typing.state->KeepRunning()) {
    typing.done = true;
    return {ConsoleIo::Fetch::EndOfInput, 0};
  }
  typing.started = Clock::now();
  typing.timing = true;
  typing.decoder.feed("x", queue);
  ++typing.typed;
  return {};
}

void typingPresent(void* context, TextConsole& console) {
  auto& typing = *static_cast<Typing*>(context);
  typing.bytes.clear();
  typing.renderer.render(console, console.takeScrolls(), typing.bytes);
  benchmark::DoNotOptimize(typing.bytes.data());
}

void typedKeyBenchmark(benchmark::State& state) {
  Typing typing;
  typing.state = &state;
  Seams seams;
  seams.console.context = &typing;
  seams.console.fetchKeys = typingKeys;
  seams.console.present = typingPresent;
  runProgram(seams, -1);
}

void chartBenchmark(benchmark::State& state, const std::string& directory, int endDay) {
  if (chdir(directory.c_str()) != 0) {
    state.SkipWithError("no log directory");
    return;
  }
  resetRunState();
  TextConsole& console = theConsole();
  console.setUpScreen();
  console.setColors(2, 0);
  // What the terminal shows when the chart is drawn: the end-date question, answered.
  console.clearScreen();
  console.writeText("What is the end date for the period (def=today)? ");
  console.endLine();
  Renderer prompt;
  std::string bytes;
  prompt.render(console, console.takeScrolls(), bytes);
  const auto end = static_cast<DayNumber>(endDay);
  for (auto _ : state) {
    Renderer renderer = prompt;
    bytes.clear();
    const Clock::time_point started = Clock::now();
    TrainingLog::open();
    showChart(Measure::Miles, end);
    renderer.render(console, console.takeScrolls(), bytes);
    TrainingLog::close();
    benchmark::DoNotOptimize(bytes.data());
    state.SetIterationTime(std::chrono::duration<double>(Clock::now() - started).count());
  }
}

// The median of the named benchmark's repetitions in the JSON report, in nanoseconds. The
// library adds its options to the name ("chart_small/min_time:0.200/manual_time_median").
double medianNs(const std::string& json, const std::string& name) {
  const std::string key = "\"name\": \"" + name + "/";
  for (std::size_t at = json.find(key); at != std::string::npos; at = json.find(key, at + 1)) {
    const std::size_t nameEnd = json.find('"', at + 9);
    if (json.compare(nameEnd - 7, 7, "_median") != 0) continue;
    const std::size_t end = json.find('}', at);
    auto field = [&](const std::string& label) -> std::string {
      const std::size_t place = json.find("\"" + label + "\": ", at);
      if (place == std::string::npos || place > end) return {};
      const std::size_t from = place + label.size() + 4;
      return json.substr(from, json.find_first_of(",\n", from) - from);
    };
    const std::string time = field("real_time");
    const std::string unit = field("time_unit");
    if (time.empty()) return -1;
    const double value = std::stod(time);
    if (unit == "\"us\"") return value * 1e3;
    if (unit == "\"ms\"") return value * 1e6;
    if (unit == "\"s\"") return value * 1e9;
    return value;
  }
  return -1;
}

}  // namespace

MicroResults runMicroBenchmarks(const std::string& barsLog, const std::string& largeLog,
                                const std::string& smallLog, int endDay) {
  char name[] = "pacekeeper_bench_report";
  // Repetitions of the benchmarks in random order, so that a drift in the machine's speed does not
  // fall on one of them alone.
  char interleave[] = "--benchmark_enable_random_interleaving=true";
  char* argv[] = {name, interleave, nullptr};
  int argc = 2;
  benchmark::Initialize(&argc, argv);
  constexpr int kRepetitions = 9;
  constexpr double kMinSeconds = 0.2;
  auto setUp = [](benchmark::internal::Benchmark* benchmark) {
    benchmark->UseManualTime()
        ->Repetitions(kRepetitions)
        ->ReportAggregatesOnly(true)
        ->MinTime(kMinSeconds)
        ->Unit(benchmark::kNanosecond);
  };
  setUp(benchmark::RegisterBenchmark("typed_key", typedKeyBenchmark));
  setUp(benchmark::RegisterBenchmark("chart_bars", chartBenchmark, barsLog, endDay));
  setUp(benchmark::RegisterBenchmark("chart_large", chartBenchmark, largeLog, endDay));
  setUp(benchmark::RegisterBenchmark("chart_small", chartBenchmark, smallLog, endDay));

  std::ostringstream json;
  std::ostringstream messages;
  benchmark::JSONReporter reporter;
  reporter.SetOutputStream(&json);
  reporter.SetErrorStream(&messages);
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();

  MicroResults results;
  const std::string text = json.str();
  results.typedKeyNs = medianNs(text, "typed_key");
  results.chartNs = medianNs(text, "chart_bars");
  results.chartLargeNs = medianNs(text, "chart_large");
  results.chartSmallNs = medianNs(text, "chart_small");
  results.ok = results.typedKeyNs > 0 && results.chartNs > 0 && results.chartLargeNs > 0 &&
               results.chartSmallNs > 0;
  return results;
}

}  // namespace pk
