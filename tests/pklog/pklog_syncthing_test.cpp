// The diary in a folder that real Syncthing keeps on two machines (two instances on this machine,
// each with a folder of its own): days written on both while the folder is paused come back as
// the file and a conflict copy beside it, which check names.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "log/conflict_copies.hpp"
#include "tests/pklog/pklog_run.hpp"
#include "tests/support/syncthing_pair.hpp"
#include "tests/support/temp_dir.hpp"

namespace pk::test {
namespace {

#define REQUIRE_SYNCTHING(binary)                                                            \
  const std::string binary = syncthingBinary();                                              \
  if (binary.empty()) {                                                                      \
    if (std::getenv("PACEKEEPER_REQUIRE_SYNCTHING")) FAIL() << "syncthing is not installed"; \
    GTEST_SKIP() << "syncthing is not installed (Debian package syncthing): no sync tested"; \
  }

// The names in a synced folder but for Syncthing's own mark.
std::vector<std::string> namesIn(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder))
    if (entry.path().filename() != ".stfolder") names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

std::string fileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Three days by the clock, none after today: today's record and the two before it.
std::vector<std::string> recentDates() {
  const StampDay today = todayByClock();
  std::vector<std::string> dates;
  for (int back = 0; back < 3; ++back) {
    const bool lastYear = today.day - back < 1;
    dates.push_back(isoDateOfRecord(lastYear ? today.year - 1 : today.year,
                                    (today.day - back + 364) % 365 + 1));
  }
  return dates;
}

void add(const std::string& folder, const std::string& date, const std::string& miles) {
  const RunResult result = runPklog(folder, {"add", date, "--miles", miles});
  ASSERT_EQ(result.status, 0) << result.err;
}

TEST(PklogSyncthing, DaysWrittenOnBothMachinesWhilePausedLeaveAConflictCopy) {
  REQUIRE_SYNCTHING(binary);
  TempDir root;
  SyncthingPair pair(binary, root.path());
  const std::vector<std::string> dates = recentDates();
  add(pair.folder(0), dates[2], "1");
  pair.waitInSync();
  ASSERT_EQ(namesIn(pair.folder(1)), std::vector<std::string>{"training.log"}) << pair.logs();
  ASSERT_EQ(fileBytes(pair.folder(1) + "/training.log"),
            fileBytes(pair.folder(0) + "/training.log"));

  pair.pauseFolder();
  add(pair.folder(0), dates[1], "5");
  add(pair.folder(1), dates[0], "7");
  const std::string written[2] = {fileBytes(pair.folder(0) + "/training.log"),
                                  fileBytes(pair.folder(1) + "/training.log")};
  ASSERT_NE(written[0], written[1]);
  pair.resumeFolder();
  pair.waitInSync();

  const std::vector<std::string> names = namesIn(pair.folder(0));
  ASSERT_EQ(names.size(), 2u) << pair.logs();
  EXPECT_EQ(namesIn(pair.folder(1)), names);
  const std::string copy = names[0] == "training.log" ? names[1] : names[0];
  const std::optional<ConflictName> parts = conflictNameOf(copy);
  ASSERT_TRUE(parts.has_value()) << copy;
  EXPECT_EQ(parts->original, "training.log");
  // The copy keeps the losing machine's file whole and is named after the machine that won.
  const std::string copied = fileBytes(pair.folder(0) + "/" + copy);
  const int loser = copied == written[0] ? 0 : 1;
  EXPECT_EQ(copied, written[loser]);
  EXPECT_EQ(parts->device, pair.shortDeviceId(1 - loser));
  for (int side = 0; side < 2; ++side) {
    EXPECT_EQ(fileBytes(pair.folder(side) + "/" + copy), written[loser]);
    EXPECT_EQ(fileBytes(pair.folder(side) + "/training.log"), written[1 - loser]);
  }

  const RunResult check = runPklog(pair.folder(1), {"check"});
  EXPECT_EQ(check.status, 1);
  EXPECT_NE(check.out.find("\n" + copy +
                           ": a conflict copy of training.log, set aside by a synced folder; "
                           "pklog merge --conflicts folds it in\n"),
            std::string::npos)
      << check.out;
}

}  // namespace
}  // namespace pk::test
