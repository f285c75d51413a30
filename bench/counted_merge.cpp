// pklog merge of two 20-year diaries (the log and 19 archives each, 7,300 records a side), every
// seventh day of each year changed later on the other machine: its system calls, how it reads
// the 40 files (whole, or in transfers of at least 64 KiB) and its syncs against the files it
// writes.
#include <filesystem>
#include <fstream>
#include <set>
#include <stdexcept>

#include "bench/counted_runs.hpp"
#include "bench/counted_scenarios.hpp"
#include "log/record_stamp.hpp"

namespace pk {

namespace {

constexpr int kLastYear = 2026;
constexpr int kYears = 20;
constexpr long long kLargeRead = 64 * 1024;
constexpr std::int64_t kWritten = 1'790'000'000;

// A year of 365 days as one machine wrote them; the desktop's every seventh day a day later.
std::string yearOf(int year, bool desktop) {
  std::string file;
  for (int day = 1; day <= 365; ++day) {
    RecordBytes bytes{};
    const bool changed = desktop && day % 7 == 0;
    encodeRecord(DayRecord{static_cast<std::int16_t>(3 + day % 11 + (changed ? 1 : 0)),
                           static_cast<std::int16_t>(150 + day % 7), 40, 7},
                 bytes);
    stampRecord(bytes, year, LogDate{kLastYear - kYears + 1, 1});
    markWritten(bytes, RecordBytes{}, kWritten + (changed ? 86400 : 0), changed ? 2 : 1);
    file.append(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  }
  return file;
}

void writeDiary(const std::string& directory, bool desktop) {
  std::filesystem::create_directories(directory);
  for (int year = kLastYear - kYears + 1; year <= kLastYear; ++year) {
    const std::string name =
        year == kLastYear ? "training.log" : "training-" + std::to_string(year) + ".log";
    std::ofstream out(directory + "/" + name, std::ios::binary | std::ios::trunc);
    out << yearOf(year, desktop);
    if (!out) throw std::runtime_error("cannot write " + directory + "/" + name);
  }
}

bool isDiaryFile(const std::string& path) {
  return path.find("/training") != std::string::npos && path.size() > 4 &&
         path.compare(path.size() - 4, 4, ".log") == 0;
}

}  // namespace

std::vector<Count> countMerge(const std::string& pklog, const std::string& scratch) {
  const std::string laptop = scratch + "/merge-laptop";
  const std::string desktop = scratch + "/merge-desktop";
  writeDiary(laptop, false);
  writeDiary(desktop, true);
  const std::vector<SystemCall> calls =
      countCalls({pklog, "merge", desktop + "/training.log"}, laptop, scratch);
  int reads = 0;
  int small = 0;
  std::set<std::string> read, written;
  int syncs = 0;
  for (const SystemCall& call : calls) {
    if (!isDiaryFile(call.path)) continue;
    if (isRead(call)) {
      ++reads;
      read.insert(call.path);
      const long long asked = call.number(2);
      const long long left = 365 * 128 - (call.name == "pread64" ? call.number(3) : 0);
      if (asked < kLargeRead && asked < left) ++small;
    }
    if (isWrite(call)) written.insert(call.path);
    if (isSync(call)) ++syncs;
  }
  if (written.size() != static_cast<std::size_t>(kYears)) {
    // Each of the 20 files takes days; the backup's copies are written under temporary names.
    throw std::runtime_error("the merge wrote " + std::to_string(written.size()) + " files");
  }
  const std::string what = "pklog merge of two 20-year diaries (7,300 records a side): ";
  return {
      {"merge.years20.syscalls", what + "system calls", static_cast<double>(calls.size()), -1, "",
       std::nullopt, byNameText(byName(calls))},
      {"merge.years20.reads", what + "reads of the files", static_cast<double>(reads),
       static_cast<double>(read.size()), "the files", Limit{Limit::kTimes, 2},
       std::to_string(read.size()) + " files"},
      {"merge.years20.small_reads", what + "reads of less than 64 KiB with more of the file left",
       static_cast<double>(small), -1, "", Limit{Limit::kAtMost, 0}, ""},
      {"merge.years20.syncs", what + "file syncs", static_cast<double>(syncs),
       static_cast<double>(written.size()), "the files written", Limit{Limit::kTimes, 1}, ""},
  };
}

}  // namespace pk
