// git-setup: a git repository that holds the log made to merge and show it: the attributes that
// name pklog's merge and diff drivers for the log and its archives, and the repository's own
// configuration of those drivers (git config, which every clone needs once).
#pragma once

#include "pklog/basics/command_context.hpp"

namespace pk::pklog {

int runGitSetup(const CommandContext& context);

}  // namespace pk::pklog
