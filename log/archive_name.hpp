// The archive of one year beside a log: the log's name with "-YYYY" before its extension, so
// that training.log keeps 2026 in training-2026.log.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace pk {

// The archive of `year` (1 to 9999) for the log at `logPath`, in the log's directory.
std::string archivePath(std::string_view logPath, int year);

// The year whose archive `fileName` (a name, without directory) is for the log at `logPath`;
// none for any other name, such as a backup's training-YYYYMMDD-HHMMSS.log.
std::optional<int> archiveYearOf(std::string_view logPath, std::string_view fileName);

// Whether `fileName` (a name, without directory) is a backup's of the log at `logPath` or of one of
// its archives: the log's stem, for an archive "-YYYY", then "-YYYYMMDD-HHMMSS", perhaps "-N",
// and ".log".
bool isBackupName(std::string_view logPath, std::string_view fileName);

}  // namespace pk
