// The copy is named from the log's own name without its extension, so that the default log
// gives training-YYYYMMDD-HHMMSS.log and its archive of 2025 training-2025-YYYYMMDD-HHMMSS.log.
#include "pklog/days/log_backup.hpp"

#include <ctime>

#include "log/archive_name.hpp"
#include "log/log_failure.hpp"
#include "log/new_file.hpp"
#include "pklog/basics/log_failure_text.hpp"
#include "pklog/basics/pklog_error.hpp"
#include "pklog/days/log_archives.hpp"
#include "pklog/days/log_days.hpp"

namespace pk::pklog {

namespace {

std::string stemOf(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  const std::size_t dot = name.find_last_of('.');
  if (dot != std::string::npos && dot > 0) name.erase(dot);
  return name;
}

std::string timestamp() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char text[32];
  std::strftime(text, sizeof text, "%Y%m%d-%H%M%S", &local);
  return text;
}

}  // namespace

std::string takeBackup(const LogFile& log, const std::optional<std::string>& directory,
                       const std::optional<std::string>& namedAfter) {
  // A copy of the log is as private as the log.
  const std::string where = directory.value_or(directoryOf(log.path()));
  try {
    return copyToNewFile(log.descriptor(), where,
                         stemOf(namedAfter.value_or(log.path())) + "-" + timestamp(),
                         log.status().st_mode);
  } catch (const LogFailure& failure) {
    dataError(logFailureText(where, failure));
  }
}

std::vector<std::string> takeBackups(const LogFile& log, const std::string& logPath,
                                     const std::optional<std::string>& directory) {
  std::vector<std::string> copies{takeBackup(log, directory)};
  // The archives keep the years the log no longer holds: a backup without them would not be
  // the whole diary. Each goes beside its log's copy, in the same directory.
  for (const int year : archiveYears(logPath)) {
    onArchive(log, year, [&](const LogFile& archive) {
      copies.push_back(takeBackup(archive, directory.value_or(directoryOf(log.path()))));
    });
  }
  return copies;
}

int runBackup(const CommandContext& context, const std::optional<std::string>& directory) {
  const LogFile log = openedLog(context.logPath);
  for (const std::string& copy : takeBackups(log, context.logPath, directory))
    context.out << copy << "\n";
  return 0;
}

}  // namespace pk::pklog
