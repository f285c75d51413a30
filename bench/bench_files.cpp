// Scratch directories and log files for the benchmark runs.
#include "bench/bench_files.hpp"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>

#include "log/record_format.hpp"
#include "log/training_log.hpp"

namespace pk {

// Makes a fresh directory, mkdtemp filling in the X's of the pattern in place, and writes logs as
// back-to-back records of kRecordSize bytes. Failure shows only in the return value, and nothing
// made here is removed again.
std::string makeScratchDirectory() {
  std::error_code error;
  const std::filesystem::path base = std::filesystem::temp_directory_path(error);
  std::string pattern = (error ? std::filesystem::path("/tmp") : base) / "pacekeeper-bench-XXXXXX";
  if (mkdtemp(pattern.data()) == nullptr) return {};
  return pattern;
}

bool writeLogFile(const std::string& path, const std::vector<DayRecord>& records) {
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "wb"), std::fclose);
  if (!file) return false;
  std::string bytes;
  bytes.reserve(records.size() * kRecordSize);
  // Low byte first whatever the host's order: 300 is stored as 2C 01, -1 as FF FF.
  auto field = [&bytes](std::int16_t value) {
    const auto bits = static_cast<std::uint16_t>(value);
    bytes += static_cast<char>(bits & 0xFF);
    bytes += static_cast<char>(bits >> 8);
  };
  for (const DayRecord& record : records) {
    field(record.miles);
    field(record.weight);
    field(record.time);
    field(record.feel);
    bytes.append(kRecordSize - 8, '\0');
  }
  // The deleter drops fclose's result, so this flush is what reveals a failed write of buffered
  // bytes.
  return std::fwrite(bytes.data(), 1, bytes.size(), file.get()) == bytes.size() &&
         std::fflush(file.get()) == 0;
}

}  // namespace pk
