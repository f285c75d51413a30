// A whole run for the start-up race, on a fresh 80 x 25 pseudo-terminal set up as for every other
// run, but started with posix_spawn: the child shares the benchmark's memory until it execs, so
// that what the benchmark holds does not enter the timing as page tables to copy.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace pk {

// Start to reaped exit in seconds of wall time, `typedAhead` queued as input before the start; -1
// if it failed, exited with a status other than 0 or sent nothing.
double spawnedRun(const std::string& path, const std::vector<std::string>& arguments,
                  std::string_view typedAhead, const std::string& directory, std::string& output);

}  // namespace pk
