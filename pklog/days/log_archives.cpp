// Archives are found by their names in the log's directory, and read with the log's own rules.
#include "pklog/days/log_archives.hpp"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>

#include "log/archive_name.hpp"
#include "log/log_failure.hpp"
#include "pklog/basics/log_failure_text.hpp"
#include "pklog/basics/pklog_error.hpp"
#include "pklog/days/new_file.hpp"

namespace pk::pklog {

namespace {

bool exists(const std::string& path) {
  struct stat status {};
  return ::lstat(path.c_str(), &status) == 0;
}

void addArchive(KeptLog& kept, const LogFile& log, int year) {
  const std::string path = archivePath(log.path(), year);
  if (!exists(path)) return;
  onArchive(log, year, [&](LogFile& archive) { kept.archives[year] = readLog(archive); });
}

}  // namespace

void onArchive(const LogFile& log, int year, const std::function<void(LogFile&)>& action) {
  const std::string path = archivePath(log.path(), year);
  try {
    LogFile archive = openedLog(path);
    if (isSameFile(archive, log)) throwLogFailure(LogStep::kIsTheLog, 0);
    action(archive);
  } catch (const LogFailure& failure) {
    // Named after the archive: the log itself is not at fault.
    dataError(logFailureText(path, failure));
  }
}

std::vector<int> archiveYears(const std::string& logPath) {
  const std::string directory = directoryOf(logPath);
  DIR* listing = ::opendir(directory.c_str());
  if (listing == nullptr) dataError(systemMessage(directory, errno));
  std::vector<int> years;
  errno = 0;
  while (const dirent* entry = ::readdir(listing)) {
    if (const std::optional<int> year = archiveYearOf(logPath, entry->d_name)) {
      years.push_back(*year);
    }
    errno = 0;
  }
  const int failure = errno;
  ::closedir(listing);
  if (failure != 0) dataError(systemMessage(directory, failure));
  std::sort(years.begin(), years.end());
  return years;
}

KeptLog readKeptLog(LogFile& log, const YearChoice& choice) {
  if (choice.allYears) {
    const std::vector<int> years = archiveYears(log.path());
    return readKeptLog(log, std::set<int>(years.begin(), years.end()));
  }
  return readKeptLog(log, choice.year ? std::set<int>{*choice.year} : std::set<int>{});
}

KeptLog readKeptLog(LogFile& log, const std::set<int>& years) {
  KeptLog kept;
  kept.log = readLog(log);
  for (const int year : years)
    addArchive(kept, log, year);
  return kept;
}

}  // namespace pk::pklog
