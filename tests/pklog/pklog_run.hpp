// What the pklog tests share: the real pklog binary run in a directory on the kit's pipes, and logs
// built with the kit's own record bytes.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/log_bytes.hpp"
#include "tests/support/pipe_run.hpp"

namespace pk::test {

inline RunResult runPklog(const std::string& directory, const std::vector<std::string>& args,
                          std::optional<std::string> input = std::nullopt) {
  return runProgram(PKLOG_BINARY, args, RunOptions{directory, std::move(input), {}, std::nullopt});
}

// A day's four measures in the order pklog shows them (the record keeps another order).
struct Fields {
  int miles = 0, time = 0, feel = 0, weight = 0;
};

// A log of `records` records, zeros but for the days given.
inline std::string logBytes(std::size_t records, const std::vector<std::pair<int, Fields>>& days) {
  std::string log(records * kRecordBytes, '\0');
  for (const auto& [day, f] : days)
    log = withDay(log, day, LogFields{f.miles, f.weight, f.time, f.feel});
  return log;
}

}  // namespace pk::test
