// Where a command's output goes: a file by the log layer's one way to make files, or the report
// stream for "-" and for any name of standard output or standard error, which are written to as
// streams, never replaced.
#pragma once

#include <string>
#include <string_view>

#include "pklog/basics/command_context.hpp"

namespace pk::pklog {

// A failure is a PklogError naming `path`; the log, its archives and backups are refused.
void writeOutput(const CommandContext& context, const std::string& path, std::string_view content);

}  // namespace pk::pklog
