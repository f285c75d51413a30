// A chart as its user waits for it: the real binary in a pseudo-terminal, timed from the Enter
// that answers the end-date question to the last byte of the chart on the terminal. Two programs
// run side by side, each on its own log, and take turns, so that the machine's load falls on both
// alike.
#pragma once

#include <string>

namespace pk {

struct ChartResponse {
  bool ok = false;
  double firstUs = 0;  // medians
  double secondUs = 0;
};

// `charts` timed on each log, after a warm-up; `endDate` is typed as the answer, and both logs
// must give the same chart.
ChartResponse measureChartResponse(const std::string& binary, const std::string& firstDirectory,
                                   const std::string& secondDirectory, const std::string& endDate,
                                   int charts);

}  // namespace pk
