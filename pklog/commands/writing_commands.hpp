// The commands that write the log: add and import. Each checks everything it was given before
// it writes, then writes one record at a time in place, each synced before the next.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "pklog/activities/activity_options.hpp"
#include "pklog/basics/command_context.hpp"
#include "pklog/formats/import_rows.hpp"

namespace pk::pklog {

// A day and the measures to set; the others keep their values.
struct AddRequest {
  DateInput date;
  std::optional<std::int16_t> miles, time, feel, weight;
  bool force = false;  // write a feel off its scale or a day after today all the same
};
int runAdd(const CommandContext& context, const AddRequest& request);

struct ImportOptions {
  std::string source;  // a path, or "-" for standard input
  bool dryRun = false;
  bool overwrite = false;
  bool force = false;          // as AddRequest's
  ImportFormat format;         // told from the content where not given
  ActivityOptions activities;  // for activity files and sites' CSVs
};
int runImport(const CommandContext& context, const ImportOptions& options);

// What `check` would report of a row once written: a feel off its scale (0 is a day without
// one) or a date still to come. Refused unless forced, so that a slip is caught before it is kept.
std::optional<std::string> implausibility(const CommandContext& context, const ImportRow& row);
inline constexpr const char* kForceHint = " (--force writes it all the same)";

// How a row meets the values the log holds for its day.
enum class Outcome { kWrite, kUnchanged, kConflict };
// The import's rule: a row that would change a measure that is not 0 is a conflict.
Outcome outcomeOf(const DayRecord& current, const ImportRow& row, bool overwrite);

// The days an import writes, planned against the log as it is, backed up, then written one at a
// time, each judged again under its lock; a report line for each conflict and the summary.
struct DayWrites {
  std::vector<ImportRow> rows;  // a row without a line (0) is a day made of other things
  bool dryRun = false;
  bool overwrite = false;
  bool listWrites = false;  // a line for every day written, not only for those overwritten
  // The rule for a row; outcomeOf by default.
  std::function<Outcome(const DayRecord& current, const ImportRow& row)> judge;
  // Unless a dry run: once the plan is made and any backup taken, before the first write; each
  // row's record as planned against and its planned outcome.
  std::function<void(const std::vector<DayRecord>& current, const std::vector<Outcome>& planned)>
      beforeWriting;
  // Each row's outcome as it was carried out (or planned, in a dry run).
  std::vector<Outcome>* done = nullptr;
};
int writeDays(const CommandContext& context, const DayWrites& writes);

// The most an import reads: far more than any log's rows take.
inline constexpr std::size_t kImportLimit = 16 * 1024 * 1024;

}  // namespace pk::pklog
