// How long a year's report takes: the whole pklog command on a log of 365 written days, from the
// fork to the reaped exit with the page written, and the page's making alone, in-process.
#pragma once

#include <cstddef>
#include <string>

namespace pk {

struct ReportTiming {
  bool ok = false;
  double commandMs = 0;  // median of the command's runs
  double renderMs = 0;   // median of reading the log and making the page in-process
  std::size_t pageBytes = 0;
  int runs = 0;
};

ReportTiming measureReport(const std::string& pklog, int runs);

}  // namespace pk
