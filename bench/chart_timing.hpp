// A chart as its user waits for it: a program in a pseudo-terminal, timed from the Enter that
// answers the end-date question to the last byte of the chart on the terminal. Several programs
// run side by side, each on its own log, and take turns, so that the machine's load falls on all
// alike: our binary on logs of different sizes, and the floor handed the bytes it sends.
#pragma once

#include <string>
#include <vector>

namespace pk {

struct ChartContestant {
  std::string path;
  std::vector<std::string> arguments;
  std::string directory;  // where its training.log lies
};

// What a program sends at each step of a chart cycle, learnt from one run.
struct ChartSteps {
  std::string start;     // the first menu
  std::string question;  // "m", Enter and the date: the question with its answer
  std::string chart;     // Enter: the whole chart
  std::string menu;      // any key: back to the full menu
  std::string quit;      // "q" and Enter
};

bool learnChartSteps(const ChartContestant& program, const std::string& endDate, ChartSteps& steps);

// The byte offsets of the records of the chart's window that ends on record `endDay`, separated by
// commas: where the floor reads them.
std::string chartRecordOffsets(int endDay);

// The floor's arguments that answer like `steps`, reading the log's records at `offsets` for the
// chart.
std::vector<std::string> chartFloorArguments(const ChartSteps& steps, const std::string& endDate,
                                             const std::string& offsets);

// The median of `charts` timings of each contestant, after a warm-up, in µs; empty when one
// failed or their charts differ in length.
std::vector<double> measureChartResponses(const std::vector<ChartContestant>& contestants,
                                          const std::string& endDate, int charts);

}  // namespace pk
