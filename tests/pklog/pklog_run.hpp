// What the pklog tests share: the real pklog binary run in a directory on the kit's pipes, and logs
// built with the kit's own record bytes.
#pragma once

#include <cstdint>
#include <cstdlib>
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

// pklog run by a shell that first sets up its streams: `redirected` follows pklog's arguments, as
// in "export >&-"; `extra` are the shell's $1, $2 and on.
inline RunResult runPklogRedirected(const std::string& directory, const std::string& redirected,
                                    const std::vector<std::string>& extra = {}) {
  std::vector<std::string> args{"-c", "exec \"$0\" " + redirected, PKLOG_BINARY};
  args.insert(args.end(), extra.begin(), extra.end());
  return runProgram("/bin/sh", args, RunOptions{directory, std::nullopt, {}, std::nullopt});
}

// pklog run with the test tree's interposer, which stops it (SIGSTOP) on entry to the `count`th
// call at `point`: "lock" (a record lock it waits for), "write" (a record write) or "link".
inline RunOptions heldAt(const std::string& directory, const std::string& point, int count = 1) {
  RunOptions options{directory, std::nullopt, {}, std::nullopt};
  options.environment = {std::string("LD_PRELOAD=") + HOLD_CALLS_LIBRARY, "PK_HOLD_AT=" + point,
                         "PK_HOLD_COUNT=" + std::to_string(count)};
  // Under AddressSanitizer its runtime would have to come first in the preloaded list.
  const char* asan = std::getenv("ASAN_OPTIONS");
  options.environment.push_back(std::string("ASAN_OPTIONS=") + (asan != nullptr ? asan : "") +
                                ":verify_asan_link_order=0");
  return options;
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

// `log` with the days given stamped as before write times: each stamped with `year`, or with the
// year pklog gives a date without one (entryYearToday) when there is none; stamps begun `began`,
// or today. Records put in place by the test, or carried as they are.
inline std::string withStampedDays(std::string log, const std::vector<std::pair<int, Fields>>& days,
                                   std::optional<int> year = std::nullopt,
                                   std::optional<StampDay> began = std::nullopt,
                                   bool writtenHere = false) {
  for (const auto& [day, f] : days) {
    const std::size_t at = static_cast<std::size_t>(day - 1) * kRecordBytes;
    if (log.size() < at + kRecordBytes) log.resize(at + kRecordBytes, '\0');
    const LogFields fields{f.miles, f.weight, f.time, f.feel};
    const int stampYear = year.value_or(entryYearToday(day));
    log.replace(at, kRecordBytes,
                writtenHere ? writtenRecordBytes(fields, stampYear, began)
                            : stampedRecordBytes(fields, stampYear, began));
  }
  return log;
}

// The same days as pklog writes them during the test, to compare through logIs.
inline std::string withWrittenDays(std::string log, const std::vector<std::pair<int, Fields>>& days,
                                   std::optional<int> year = std::nullopt,
                                   std::optional<StampDay> began = std::nullopt) {
  return withStampedDays(std::move(log), days, year, began, true);
}

}  // namespace pk::test
