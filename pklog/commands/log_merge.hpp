// merge: another copy of the log (another machine's, a git side, a sync's conflict copy) merged
// into this one with its archives, through the log layer: every file read whole, a backup of
// ours first, our files locked while they are read, planned and written, each synced once.
#pragma once

#include <optional>
#include <string>

#include "log/conflict_copies.hpp"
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
  // The other is one file of this key alone (a conflict copy of the log or of an archive).
  std::optional<int> otherKey;
};

int runMerge(const CommandContext& context, const MergeOptions& options);

// merge --conflicts: each conflict copy a synced folder made of the log or of an archive merged
// into its file, then removed (a copy of it kept beside the backup); a copy of the record of
// activities merged by the activities' key, then kept under another name.
int runConflictMerges(const CommandContext& context, bool dryRun);

}  // namespace pk::pklog
