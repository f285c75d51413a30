// Fuzz target for merging two copies of a log with its archives (and a base): records of any
// bytes, stamped or not, timed or not, in the log or three archives. A copy merged with itself
// changes nothing, and the two copies merged either way round end as the same files.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <set>
#include <vector>

#include "log/log_merge.hpp"
#include "log/record_stamp.hpp"

namespace {

constexpr std::size_t kChunk = 20;

// A file's records with the plan's writes into it, trailing empty records left off.
std::vector<pk::RecordBytes> applied(const pk::LogCopy& copy, const pk::MergePlan& plan, int key) {
  std::vector<pk::RecordBytes> records;
  if (const auto found = copy.files.find(key); found != copy.files.end()) records = found->second;
  if (const auto found = plan.writes.find(key); found != plan.writes.end()) {
    for (const auto& [day, bytes] : found->second) {
      if (records.size() < static_cast<std::size_t>(day)) records.resize(day);
      records[day - 1] = bytes;
    }
  }
  while (!records.empty() && pk::isEmptyRecord(records.back()))
    records.pop_back();
  return records;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  pk::LogCopy copies[3];
  bool withBase = false;
  for (pk::LogCopy& copy : copies)
    copy.stampsBegan = pk::LogDate{2025, 100};
  for (std::size_t at = 0; at + kChunk <= size; at += kChunk) {
    const std::uint8_t* c = data + at;
    const int key = (c[0] & 3) == 0 ? pk::kMergeLogKey : 2022 + (c[0] & 3);
    const int side = (c[0] >> 4) % 3;
    withBase = withBase || side == 2;
    pk::RecordBytes bytes{};
    std::memcpy(bytes.data(), c + 2, 8);
    if ((c[0] & 4) != 0) {
      pk::stampRecord(bytes, 2022 + c[10] % 6, pk::LogDate{2025, 100});
      if ((c[0] & 8) != 0) {
        std::int64_t time = 0;
        std::memcpy(&time, c + 11, 4);
        pk::markWritten(bytes, pk::RecordBytes{}, time, c[15] % 3);
      }
    } else if ((c[0] & 8) != 0) {
      std::memcpy(bytes.data() + 8, c + 10, 10);  // stray bytes where a stamp goes
    }
    std::vector<pk::RecordBytes>& records = copies[side].files[key];
    const std::size_t day = 1 + c[1] % 40;
    if (records.size() < day) records.resize(day);
    records[day - 1] = bytes;
  }
  const pk::LogCopy* base = withBase ? &copies[2] : nullptr;
  for (const pk::LogCopy& copy : copies) {
    if (!pk::planMerge(copy, copy, nullptr).writes.empty()) std::abort();
  }
  const pk::MergePlan there = pk::planMerge(copies[0], copies[1], base);
  const pk::MergePlan back = pk::planMerge(copies[1], copies[0], base);
  std::set<int> keys;
  for (const pk::LogCopy& copy : copies)
    for (const auto& [key, records] : copy.files)
      keys.insert(key);
  for (const pk::MergePlan* plan : {&there, &back})
    for (const auto& [key, writes] : plan->writes)
      keys.insert(key);
  for (const int key : keys) {
    if (applied(copies[0], there, key) != applied(copies[1], back, key)) std::abort();
  }
  return 0;
}
