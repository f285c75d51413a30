// Scratch directories and the training logs the benchmark runs on.
#pragma once

#include <string>
#include <vector>

#include "log/day_record.hpp"

namespace pk {

// A new empty directory under the system's temporary directory; empty text on failure.
std::string makeScratchDirectory();
// Records for days 1, 2, ... in the log's file form; false on an I/O fault.
bool writeLogFile(const std::string& path, const std::vector<DayRecord>& records);

}  // namespace pk
