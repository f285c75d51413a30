// pklog's counted scenarios: a year's plot and report beside 20 archives and beside none, every
// year's export and summary over those 21 files, an import of 433 rows that writes a new log,
// and a dry run of 100,000 dated rows against python3's csv module doing the same work.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <stdexcept>

#include "bench/counted_runs.hpp"
#include "bench/counted_scenarios.hpp"
#include "tests/support/log_bytes.hpp"

namespace pk {

namespace {

constexpr int kLogYear = 2026;
constexpr int kArchives = 20;
constexpr int kImportRows = 433;
constexpr int kDatedRows = 100000;
constexpr long long kLargeRead = 64 * 1024;

// The same work as pklog's dry run: each row's date checked and made a day, every measure made a
// number, a table by day that refuses a day twice.
constexpr const char* kPythonDated = R"(
import csv, sys
from datetime import date
with open(sys.argv[1], newline='') as f:
    rows = csv.reader(f)
    header = [name.strip() for name in next(rows)]
    at = {name: i for i, name in enumerate(header)}
    days = {}
    for row in rows:
        day = date.fromisoformat(row[at['date']])
        if day in days:
            sys.exit('twice: ' + row[at['date']])
        days[day] = [int(row[at[m]]) for m in ('miles', 'time', 'feel', 'weight') if m in at]
print(len(days), 'to write')
)";

void writeFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
  if (!out) throw std::runtime_error("cannot write " + path);
}

// A year of 365 written days stamped with `year`, stamps begun on the first archive's first day.
std::string yearOfDays(int year) {
  std::string log;
  for (int day = 1; day <= 365; ++day) {
    const test::LogFields fields{3 + day % 11, 150 + day % 7, 25 + day % 60, 1 + day % 10};
    log += test::stampedRecordBytes(fields, year, test::StampDay{kLogYear - kArchives, 1});
  }
  return log;
}

std::string directory(const std::string& scratch, const char* name) {
  const std::string path = scratch + "/" + name;
  std::filesystem::create_directories(path);
  return path;
}

// Rows of days 1 to 433, all written, for a log not yet there.
std::string importRows() {
  std::string rows = "date,day,miles,time,feel,weight\n";
  for (int day = 1; day <= kImportRows; ++day) {
    rows.append(",").append(std::to_string(day)).append(",");
    rows.append(std::to_string(day % 50 + 1)).append(",40,7,160\n");
  }
  return rows;
}

// 100,000 days back from the last of the year before the log's (none after today, which an import
// refuses), February 29th left out (it shares March 1st's
// record), each on a row of its own with its ISO date.
std::string datedRows() {
  std::string rows = "date,miles,time,feel,weight\n";
  int year = kLogYear - 1;
  int month = 12;
  int day = 31;
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  char date[40];
  for (int row = 0; row < kDatedRows; ++row) {
    std::snprintf(date, sizeof date, "%04d-%02d-%02d", year, month, day);
    rows.append(date).append(",").append(std::to_string(row % 50 + 1)).append(",40,7,160\n");
    if (--day == 0) {
      month = month == 1 ? 12 : month - 1;
      if (month == 12) --year;
      day = kDays[month - 1];
    }
  }
  return rows;
}

bool isLogFile(const std::string& path) {
  const std::string name = std::filesystem::path(path).filename().string();
  return name.rfind("training", 0) == 0 && path.size() > 4 &&
         path.compare(path.size() - 4, 4, ".log") == 0;
}

// The reads of the log and its archives: how many, their bytes, and how many asked for less than
// 64 KiB while more than that was left of the file.
struct Reads {
  int count = 0;
  long long bytes = 0;
  int small = 0;
  std::set<std::string> files;
};

Reads logReads(const std::vector<SystemCall>& calls) {
  Reads reads;
  std::map<std::string, long long> position;  // of each file's plain reads since it was opened
  for (const SystemCall& call : calls) {
    if (!call.resultPath.empty()) position[call.resultPath] = 0;
    if (!isRead(call) || !isLogFile(call.path)) continue;
    const bool positioned = call.name == "pread64";
    const long long offset = positioned ? call.number(3) : position[call.path];
    const long long asked = call.number(2);
    const long long left = static_cast<long long>(std::filesystem::file_size(call.path)) - offset;
    if (asked < kLargeRead && asked < left) ++reads.small;
    ++reads.count;
    reads.files.insert(call.path);
    if (call.result > 0) {
      reads.bytes += call.result;
      if (!positioned) position[call.path] += call.result;
    }
  }
  return reads;
}

std::string perRead(const Reads& reads) {
  return std::to_string(reads.count) + " reads of " + std::to_string(reads.files.size()) +
         " files, " +
         grouped(reads.count > 0 ? static_cast<double>(reads.bytes) / reads.count : 0) +
         " bytes a read, " + std::to_string(reads.small) + " of less than 64 KiB with more left";
}

}  // namespace

std::vector<Count> countPklog(const std::string& pklog, const std::string& scratch) {
  const std::string years = directory(scratch, "years");
  const std::string year = directory(scratch, "year");
  writeFile(years + "/training.log", yearOfDays(kLogYear));
  writeFile(year + "/training.log", yearOfDays(kLogYear));
  for (int y = kLogYear - kArchives; y < kLogYear; ++y)
    writeFile(years + "/training-" + std::to_string(y) + ".log", yearOfDays(y));
  std::vector<Count> counts;

  // A year's plot and report, beside 20 archives and beside none.
  const struct {
    const char* key;
    const char* what;
    std::vector<std::string> command;
  } yearly[] = {
      {"plot", "pklog plot", {pklog, "--year", "2026", "plot", "miles", "-o", "plot.svg"}},
      {"report", "pklog report", {pklog, "--year", "2026", "report", "-o", "report.html"}},
  };
  for (const auto& c : yearly) {
    const std::vector<SystemCall> beside = countCalls(c.command, years, scratch);
    const std::vector<SystemCall> alone = countCalls(c.command, year, scratch);
    counts.push_back({std::string(c.key) + ".archives.syscalls",
                      std::string(c.what) + " of one year beside 20 archives: system calls",
                      static_cast<double>(beside.size()), static_cast<double>(alone.size()),
                      "with no archives", Limit{Limit::kTimes, 1.1},
                      byNameText(byName(beside)) + "; " + perRead(logReads(beside))});
  }

  // Every year's days over the 21 files.
  const struct {
    const char* key;
    const char* what;
    std::vector<std::string> command;
  } allYears[] = {
      {"export", "pklog export --all-years", {pklog, "export", "--all-years", "-o", "all.csv"}},
      {"summary", "pklog summary --all-years", {pklog, "summary", "--all-years"}},
  };
  for (const auto& c : allYears) {
    const std::vector<SystemCall> calls = countCalls(c.command, years, scratch);
    const Reads reads = logReads(calls);
    const std::string what = std::string(c.what) + " over 21 files: ";
    counts.push_back({std::string(c.key) + ".all_years.syscalls", what + "system calls",
                      static_cast<double>(calls.size()), -1, "", std::nullopt,
                      byNameText(byName(calls))});
    counts.push_back({std::string(c.key) + ".all_years.reads", what + "reads of the files",
                      static_cast<double>(reads.count), static_cast<double>(reads.files.size()),
                      "the files", Limit{Limit::kTimes, 2}, perRead(reads)});
    counts.push_back({std::string(c.key) + ".all_years.small_reads",
                      what + "reads of less than 64 KiB with more of the file left",
                      static_cast<double>(reads.small), -1, "", Limit{Limit::kAtMost, 0}, ""});
  }

  // An import that writes every row, into a log not yet there.
  const std::string imported = directory(scratch, "import");
  writeFile(imported + "/rows.csv", importRows());
  const std::vector<SystemCall> writing =
      countCalls({pklog, "import", "rows.csv"}, imported, scratch);
  std::set<std::string> written;
  int syncs = 0;
  for (const SystemCall& call : writing) {
    const bool file = call.path.rfind('/', 0) == 0 && call.path.rfind("/dev/", 0) != 0 &&
                      !std::filesystem::is_directory(call.path);
    if (isWrite(call) && file) written.insert(call.path);
    if (isSync(call) && file) ++syncs;
  }
  counts.push_back({"import.rows433.syscalls", "pklog import of 433 rows that writes: system calls",
                    static_cast<double>(writing.size()), -1, "", std::nullopt,
                    byNameText(byName(writing))});
  counts.push_back({"import.rows433.syncs", "the same: file syncs", static_cast<double>(syncs),
                    static_cast<double>(written.size()), "the files written",
                    Limit{Limit::kTimes, 1}, ""});

  // 100,000 dated rows, checked and planned against a log not yet there, against python3.
  const std::string dated = directory(scratch, "dated");
  writeFile(dated + "/dated.csv", datedRows());
  writeFile(dated + "/dated.py", kPythonDated);
  const std::string profile = scratch + "/dated.callgrind";
  runCounted(
      underCallgrind(profile, {pklog, "-f", "fresh.log", "import", "--dry-run", "dated.csv"}),
      dated);
  const long long ours = instructionsIn(profile);
  const long long python =
      countInstructions({countedTool("python3"), "dated.py", "dated.csv"}, dated, scratch);
  counts.push_back({"import.dated100k.instructions",
                    "pklog import --dry-run of 100,000 dated rows: instructions",
                    static_cast<double>(ours), static_cast<double>(python), "python3's csv module",
                    Limit{Limit::kTimes, 0.4}, "most in " + whereInstructionsGo(profile, 8)});
  return counts;
}

}  // namespace pk
