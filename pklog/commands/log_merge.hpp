// merge: another copy of the log (another machine's, a git side, a sync's conflict copy) merged
// into this one with its archives, through the log layer: every file read whole, a backup of
// ours first, our files locked while they are read, planned and written, each synced once.
#pragma once

#include <optional>
#include <string>

#include "pklog/basics/command_context.hpp"

namespace pk::pklog {

struct MergeOptions {
  std::string other;                // the other copy's log
  std::optional<std::string> base;  // the common ancestor's log
  bool dryRun = false;
  // As git's merge driver: one file each (ours is written in place, no backup, no archives
  // beside), `pathName` the file's name in the repository, which tells a log from an archive.
  bool git = false;
  std::string pathName;
};

int runMerge(const CommandContext& context, const MergeOptions& options);

}  // namespace pk::pklog
