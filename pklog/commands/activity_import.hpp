// import of activities: activity files and sites' CSVs, from a file, standard input or a
// directory, summed into days and written through the import's write path; and `activities`,
// the record of those imported.
#pragma once

#include <optional>
#include <string>

#include "pklog/commands/writing_commands.hpp"
#include "pklog/days/log_days.hpp"
#include "pklog/formats/activity_files.hpp"

namespace pk::pklog {

// A file already opened and told to be of that kind.
struct OpenedActivityFile {
  TextSource& source;
  ActivityFileKind kind;
  std::string name;
};

// `given` is the source already opened; without it, options.source is a directory to walk.
int runActivityImport(const CommandContext& context, const ImportOptions& options,
                      const std::optional<OpenedActivityFile>& given);

// The activities recorded beside the log, by start, from --from to --to.
int runActivities(const CommandContext& context, const DayFilter& filter);

}  // namespace pk::pklog
