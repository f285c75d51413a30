// Archives are found by their names in the log's directory, and read with the log's own rules.
#include "pklog/days/log_archives.hpp"

#include <algorithm>
#include <cerrno>

#include "log/archive_name.hpp"
#include "log/log_failure.hpp"
#include "log/new_file.hpp"
#include "pklog/basics/log_failure_text.hpp"
#include "pklog/basics/pklog_error.hpp"

namespace pk::pklog {

namespace {

void addArchive(KeptLog& kept, const LogFile& log, int year) {
  const std::string path = archivePath(log.path(), year);
  // A year without an archive gets no entry in the map and is no error.
  if (!nameExists(path.c_str())) return;
  onArchive(log, year, [&](LogFile& archive) { kept.archives[year] = readLog(archive); });
}

}  // namespace

void onArchive(const LogFile& log, int year, const std::function<void(LogFile&)>& action) {
  const std::string path = archivePath(log.path(), year);
  try {
    LogFile archive = openedLog(path);
    // Checked before the action runs, so that it never gets the log in place of an archive. Thrown
    // inside the try, so the message names the archive's path.
    if (isSameFile(archive, log)) throwLogFailure(LogStep::kIsTheLog, 0);
    // A LogFailure from the action itself is also caught below and reported under the archive's
    // path; other exceptions pass through.
    action(archive);
  } catch (const LogFailure& failure) {
    // Named after the archive: the log itself is not at fault.
    dataError(logFailureText(path, failure));
  }
}

std::vector<int> archiveYears(const std::string& logPath) {
  const std::string directory = directoryOf(logPath);
  std::vector<std::string> names;
  try {
    names = namesIn(directory);
  } catch (const LogFailure& failure) {
    dataError(logFailureText(directory, failure));
  }
  std::vector<int> years;
  // Names in the directory from which archiveYearOf gets no year are passed over.
  for (const std::string& name : names)
    if (const std::optional<int> year = archiveYearOf(logPath, name)) years.push_back(*year);
  // Callers such as takeBackups go through the archives in this order, so it is made ascending
  // whatever order the names came in.
  std::sort(years.begin(), years.end());
  return years;
}

KeptLog readKeptLog(LogFile& log, const YearChoice& choice) {
  if (choice.allYears) {
    const std::vector<int> years = archiveYears(log.path());
    return readKeptLog(log, std::set<int>(years.begin(), years.end()));
  }
  // allYears has already won over a given year; with neither, the empty set means that the log is
  // read alone.
  return readKeptLog(log, choice.year ? std::set<int>{*choice.year} : std::set<int>{});
}

KeptLog readKeptLog(LogFile& log, const std::set<int>& years) {
  KeptLog kept;
  kept.log = readLog(log);
  // As a set, the years are distinct, so each archive is read at most once.
  for (const int year : years)
    addArchive(kept, log, year);
  return kept;
}

}  // namespace pk::pklog
