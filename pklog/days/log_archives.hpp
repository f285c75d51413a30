// The archives beside a log, one per year whose values a new year's entries replaced: which years
// there are, and the log read whole together with the archives a command asks for.
#pragma once

#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "log/log_file.hpp"
#include "pklog/days/kept_days.hpp"

namespace pk::pklog {

// Runs `action` on the archive of `year`, open for reading; an archive that is the log itself (a
// link or a hard link to it) is refused, and every failure is named after the archive.
void onArchive(const LogFile& log, int year, const std::function<void(LogFile&)>& action);

// The years of the archives in the log's directory, in order.
std::vector<int> archiveYears(const std::string& logPath);

// The log, and the archive of `choice.year` or with `choice.allYears` every archive; none by
// default, as the log alone is shown then. An archive that is missing is no archive.
KeptLog readKeptLog(LogFile& log, const YearChoice& choice);
// The log, and the archives of those years that have one.
KeptLog readKeptLog(LogFile& log, const std::set<int>& years);

}  // namespace pk::pklog
