// pklog's import and export timed against python3's csv module doing the same work on the same
// files: many short rows, and few long ones.
#pragma once

#include <string>
#include <vector>

namespace pk {

struct FormatTiming {
  std::string what;
  double pklogMs = 0;   // median wall time of a whole run
  double pythonMs = 0;  // the same for python3
  bool ok = false;      // both ran and exited 0 every time
};

// Writes its files under `directory`; `runs` alternating runs of each.
std::vector<FormatTiming> timePklogFormats(const std::string& pklog, const std::string& directory,
                                           int runs);

}  // namespace pk
