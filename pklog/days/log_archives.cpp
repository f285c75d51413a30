// Archives are found by their names in the log's directory, and read with the log's own rules.
#include "pklog/days/log_archives.hpp"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>

#include "log/archive_name.hpp"
#include "pklog/basics/log_failure_text.hpp"
#include "pklog/days/new_file.hpp"
#include "pklog/basics/pklog_error.hpp"

namespace pk::pklog {

namespace {

bool exists(const std::string& path) {
  struct stat status {};
  return ::lstat(path.c_str(), &status) == 0;
}

void addArchive(KeptLog& kept, const std::string& logPath, int year) {
  const std::string path = archivePath(logPath, year);
  if (!exists(path)) return;
  LogFile archive = openedLog(path);
  kept.archives[year] = readLog(archive);
}

}  // namespace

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
    addArchive(kept, log.path(), year);
  return kept;
}

}  // namespace pk::pklog
