// Problems are what the diary never writes: a record cut short, bytes after the four numbers,
// data beyond the year's last day, a feel off its scale, a negative measure.
// Beside the log: a temporary file that a killed pklog left.
#include "pklog/log_check.hpp"

#include <dirent.h>

#include <algorithm>
#include <memory>
#include <string_view>

#include "pklog/log_days.hpp"
#include "pklog/new_file.hpp"

namespace pk::pklog {

namespace {

bool padIsZero(const RecordBytes& bytes) {
  return std::all_of(bytes.begin() + 8, bytes.end(), [](std::uint8_t b) { return b == 0; });
}

// The temporary files beside the log that a pklog killed before it gave them their names left
// (or that one at work now has not named yet). Nothing refers to them.
void addLeftTemporaryFiles(const std::string& logPath, std::vector<std::string>& problems) {
  const std::string directory = directoryOf(logPath);
  const std::unique_ptr<DIR, int (*)(DIR*)> entries(::opendir(directory.c_str()), ::closedir);
  if (!entries) return;
  std::vector<std::string> names;
  while (const dirent* entry = ::readdir(entries.get())) {
    if (std::string_view(entry->d_name).starts_with(kTemporaryPrefix))
      names.emplace_back(entry->d_name);
  }
  std::sort(names.begin(), names.end());
  for (const std::string& name : names)
    problems.push_back(directory + "/" + name +
                       ": a temporary file of a pklog that did not finish; remove it");
}

}  // namespace

int runCheck(const CommandContext& context) {
  LogFile log = openedLog(context.logPath);
  const LogSnapshot snapshot = readLog(log, true);
  std::vector<std::string> problems;
  int written = 0;

  const off_t cut = snapshot.size % kRecordSize;
  constexpr off_t kLargest = off_t{kLastRecord} * kRecordSize;
  if (snapshot.size > kLargest) {
    problems.push_back(std::to_string(snapshot.size - kLargest) +
                       " bytes beyond record 32767, the last one a day number reaches");
  } else if (cut != 0) {
    problems.push_back("the last record, " + std::to_string(snapshot.records.size()) +
                       ", is cut short: " + std::to_string(cut) + " of 128 bytes");
  }
  for (std::size_t i = 0; i < snapshot.records.size(); ++i) {
    const auto day = static_cast<DayNumber>(i + 1);
    const std::string where = "record " + dayLabel(day, context.rule) + ": ";
    const DayRecord record = decodeRecord(snapshot.records[i]);
    if (isWritten(record)) ++written;
    if (!padIsZero(snapshot.records[i])) problems.push_back(where + "bytes 8 to 127 are not zero");
    if (day > kDaysInYear && isWritten(record)) {
      problems.push_back(where + "data beyond day 365: " + recordText(record));
    }
    // A feel of 0 is a day recorded without one, as a weigh-in alone leaves it.
    if (record.feel != 0 && (record.feel < 1 || record.feel > 10)) {
      problems.push_back(where + "feel " + std::to_string(record.feel) + " outside 1 to 10");
    }
    const std::pair<const char*, std::int16_t> measures[] = {
        {"miles", record.miles}, {"time", record.time}, {"weight", record.weight}};
    for (const auto& [name, value] : measures) {
      if (value < 0)
        problems.push_back(where + name + " " + std::to_string(value) + " is negative");
    }
  }

  addLeftTemporaryFiles(log.path(), problems);

  context.out << log.path() << ": " << snapshot.size << " bytes, " << snapshot.records.size()
              << " records, " << written << " written\n";
  for (const std::string& problem : problems)
    context.out << problem << "\n";
  context.out << (problems.empty() ? std::string("no problems")
                                   : std::to_string(problems.size()) +
                                         (problems.size() == 1 ? " problem" : " problems"))
              << "\n";
  return problems.empty() ? 0 : 1;
}

}  // namespace pk::pklog
