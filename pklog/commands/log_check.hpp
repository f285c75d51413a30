// check: the log's size and records, and every problem in it, one line each.
#pragma once

#include "pklog/basics/command_context.hpp"

namespace pk::pklog {

// 0 when the log has no problem, 1 when it has one.
int runCheck(const CommandContext& context);

}  // namespace pk::pklog
