// The record of activities of another copy (another machine's, or a synced folder's conflict
// copy) merged into this one by the activities' key: an activity not already here, of the same
// sport and started within a minute of one, is added with the day it counts toward, in one
// transaction. The log's days are merged record by record apart from this.
#pragma once

#include <cstddef>
#include <string>

namespace pk::pklog {

// The activities of the store at `theirs` that ours at `ours` lacks, added unless `dryRun`; how
// many. A missing store of theirs adds nothing. A day's mark of theirs, written, is taken where
// ours has none for that day.
std::size_t mergeActivityRecord(const std::string& ours, const std::string& theirs, bool dryRun);

}  // namespace pk::pklog
