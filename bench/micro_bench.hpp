// The per-key and per-chart costs, measured with Google Benchmark on the program's own code:
// a key decoded, applied to the typed line and rendered; a chart read, drawn and rendered.
#pragma once

#include <string>

namespace pk {

struct MicroResults {
  bool ok = false;
  double typedKeyNs = 0;    // one typed character: decode + edit + render
  double chartNs = 0;       // one chart of 21 bars on a log of 32,767 records
  double chartLargeNs = 0;  // a chart of 21 below-scale arrows on a log of 32,767 records
  double chartSmallNs = 0;  // the same chart on a log of just the days up to the window's end
};

// Each directory holds the training.log that its chart reads; the end day is `endDay`.
MicroResults runMicroBenchmarks(const std::string& barsLog, const std::string& largeLog,
                                const std::string& smallLog, int endDay);

}  // namespace pk
