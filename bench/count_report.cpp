// The counted bench: every counted scenario once (callgrind's and strace's counts do not move from
// run to run), printed as a Markdown table with each count's target and its ceiling from the
// committed file, the calls by name below it.
//
//   pacekeeper_bench_count CEILINGS [--ceilings-only]
//
// Exit status 1 when a count is above its ceiling or has none, or, without --ceilings-only, when
// a target does not hold; CI runs it with --ceilings-only, so that added work fails there while
// the targets not yet met stay to do.
#include <cstdio>
#include <cstring>
#include <exception>
#include <map>
#include <string>
#include <vector>

#include "bench/counted_scenarios.hpp"
#include "bench/counts.hpp"
#include "bench/scenarios.hpp"
#include "tests/support/log_bytes.hpp"
#include "tests/support/temp_dir.hpp"

namespace pk {
namespace {

std::string shown(const Count& count) {
  return grouped(count.value);
}

std::string referenceText(const Count& count) {
  if (count.reference < 0) return "";
  std::string text = grouped(count.reference) + " (" + count.referenceName;
  if (count.reference > 0) {
    char ratio[32];
    std::snprintf(ratio, sizeof ratio, "; %.3f ×", count.value / count.reference);
    text += ratio;
  }
  return text + ")";
}

int report(const std::string& ceilingsFile, bool ceilingsOnly) {
  const std::map<std::string, Limit> ceilings = readCeilings(ceilingsFile);
  test::TempDir scratch;
  std::vector<Count> counts;
  {
    test::TempDir diary;
    diary.writeFile("training.log", test::logOf(barsLog(kScenarioEndDay)));
    counts =
        countDiary({PACEKEEPER_BINARY, PK_FLOOR, PK_DESCRIBED_FLOOR, diary.path(), scratch.path()});
  }
  const std::vector<Count> pklog = countPklog(PKLOG_BINARY, scratch.path());
  counts.insert(counts.end(), pklog.begin(), pklog.end());
  const std::vector<Count> activities = countActivities(PKLOG_BINARY, scratch.path());
  counts.insert(counts.end(), activities.begin(), activities.end());
  const std::vector<Count> merge = countMerge(PKLOG_BINARY, scratch.path());
  counts.insert(counts.end(), merge.begin(), merge.end());

  std::printf("| Counted | count | reference | target | holds | ceiling | within |\n");
  std::printf("|---|--:|--:|---|---|---|---|\n");
  bool targets = true;
  bool within = true;
  std::vector<std::string> notes;
  for (const Count& count : counts) {
    std::string target = "—";
    std::string holds = "—";
    bool met = true;
    if (count.target) {
      met = count.value <= allowed(count, *count.target);
      target = limitText(count, *count.target);
      holds = met ? "yes" : "**no**";
      targets &= met;
    }
    std::string ceiling = "**none**";
    std::string inside = "**no**";
    const auto found = ceilings.find(count.key);
    if (found != ceilings.end()) {
      const bool ok = count.value <= allowed(count, found->second);
      ceiling = limitText(count, found->second);
      inside = ok ? "yes" : "**no**";
      within &= ok;
      if (count.target && met && allowed(count, found->second) > allowed(count, *count.target)) {
        notes.push_back(count.key + ": the target holds; its ceiling may be the target");
      }
    } else {
      within = false;
    }
    std::printf("| %s | %s | %s | %s | %s | %s | %s |\n", count.what.c_str(), shown(count).c_str(),
                referenceText(count).c_str(), target.c_str(), holds.c_str(), ceiling.c_str(),
                inside.c_str());
  }
  std::printf("\n");
  for (const Count& count : counts) {
    if (!count.detail.empty())
      std::printf("- %s (`%s`): %s\n", count.what.c_str(), count.key.c_str(), count.detail.c_str());
  }
  for (const std::string& note : notes)
    std::printf("- %s\n", note.c_str());
  std::printf("\n%s %s\n",
              within ? "Every count is within its ceiling." : "A count is above its ceiling.",
              targets ? "Every counted target holds." : "Some counted targets do not hold.");
  return within && (ceilingsOnly || targets) ? 0 : 1;
}

}  // namespace
}  // namespace pk

int main(int argc, char** argv) {
  if (argc < 2 || argc > 3 || (argc == 3 && std::strcmp(argv[2], "--ceilings-only") != 0)) {
    std::fprintf(stderr, "usage: %s CEILINGS [--ceilings-only]\n", argv[0]);
    return 2;
  }
  try {
    return pk::report(argv[1], argc == 3);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "%s\n", error.what());
    return 1;
  }
}
