// A backup of the log: a byte-for-byte copy named after the log and the local time,
// training-YYYYMMDD-HHMMSS.log, that never replaces another file.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "log/log_file.hpp"
#include "pklog/basics/command_context.hpp"

namespace pk::pklog {

// The copy's path; `directory` defaults to the log's own. Named after `namedAfter` where given
// instead of the file's own path.
std::string takeBackup(const LogFile& log, const std::optional<std::string>& directory,
                       const std::optional<std::string>& namedAfter = std::nullopt);

// Copies of the log and of every archive beside it, the log's first; `directory` defaults to the
// log's own.
std::vector<std::string> takeBackups(const LogFile& log, const std::string& logPath,
                                     const std::optional<std::string>& directory);

int runBackup(const CommandContext& context, const std::optional<std::string>& directory);

}  // namespace pk::pklog
