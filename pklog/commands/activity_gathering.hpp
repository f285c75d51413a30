// The activities an import reads, every file first: a file, standard input or a directory
// walked without following links; a site's CSV with the files its rows name beside it. A
// damaged file stops the import, or with --skip-bad is named and left out.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "pklog/commands/activity_import.hpp"

namespace pk::pklog {

struct Gathered {
  std::vector<Activity> activities;
  std::vector<std::size_t> fileOf;  // each activity's file, counted from 0
  std::vector<std::string> undated;
  std::size_t files = 0;
  std::size_t skipped = 0;     // damaged, with --skip-bad
  std::size_t passedOver = 0;  // in a directory, neither activities nor a site's CSV
};

// `given` is the source already opened; without it, options.source is a directory to walk.
Gathered gatherActivities(const CommandContext& context, const ImportOptions& options,
                          const std::optional<OpenedActivityFile>& given);

}  // namespace pk::pklog
