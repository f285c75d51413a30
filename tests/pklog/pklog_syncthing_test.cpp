// The diary in a folder that real Syncthing keeps on two machines (two instances on this machine,
// each with a folder of its own): days written on both while the folder is paused come back as
// the file and a conflict copy beside it, which check names and merge --conflicts folds in, after
// which a sync leaves both machines with every day, the same bytes and no conflict copy.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "log/archive_name.hpp"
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

// The names in a synced folder but for Syncthing's own mark and ignore list.
std::vector<std::string> namesIn(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    const std::string name = entry.path().filename();
    if (name != ".stfolder" && name != ".stignore") names.push_back(name);
  }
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

TEST(PklogSyncthing, DaysWrittenOnBothMachinesWhilePausedAreMergedFromTheConflictCopy) {
  REQUIRE_SYNCTHING(binary);
  TempDir root;
  SyncthingPair pair(binary, root.path());
  // The ignore list the manual gives: neither a temporary file nor a journal travels.
  for (int side = 0; side < 2; ++side) {
    std::ofstream(pair.folder(side) + "/.stignore") << ".pklog-*\n*.sqlite-journal\n";
  }
  const std::string momentary[] = {pair.folder(0) + "/.pklog-0123abcd",
                                   pair.folder(0) + "/training.activities.sqlite-journal"};
  for (const std::string& path : momentary)
    std::ofstream(path) << "x";
  const std::vector<std::string> dates = recentDates();
  add(pair.folder(0), dates[2], "1");
  pair.waitInSync();
  ASSERT_EQ(namesIn(pair.folder(1)), std::vector<std::string>{"training.log"}) << pair.logs();
  for (const std::string& path : momentary)
    std::filesystem::remove(path);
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

  // Merged on one machine, synced to the other.
  const RunResult merged = runPklog(pair.folder(1), {"merge", "--conflicts"});
  ASSERT_EQ(merged.status, 0) << merged.out << merged.err;
  pair.waitInSync();
  const std::string log = fileBytes(pair.folder(1) + "/training.log");
  EXPECT_EQ(fileBytes(pair.folder(0) + "/training.log"), log);
  for (int side = 0; side < 2; ++side) {
    SCOPED_TRACE(side);
    EXPECT_EQ(namesIn(pair.folder(side)), namesIn(pair.folder(1 - side)));
    EXPECT_TRUE(conflictCopiesOf(pair.folder(side) + "/training.log", {}).empty());
    // The copy kept as a backup of the log, under a name Syncthing never takes for one of its
    // conflict copies (which it would delete beyond ten).
    int keptCopies = 0;
    for (const std::string& name : namesIn(pair.folder(side))) {
      EXPECT_EQ(name.find(".sync-conflict-"), std::string::npos) << name;
      keptCopies += isBackupName("training.log", name) &&
                    fileBytes(pair.folder(side) + "/" + name) == written[loser];
    }
    EXPECT_EQ(keptCopies, 1);
    const RunResult exported = runPklog(pair.folder(side), {"export", "-o", "-"});
    ASSERT_EQ(exported.status, 0) << exported.err;
    for (const auto& [date, miles] :
         {std::pair{dates[2], 1}, std::pair{dates[1], 5}, std::pair{dates[0], 7}}) {
      const std::size_t row = exported.out.find("\n" + date + ",");
      ASSERT_NE(row, std::string::npos) << date << "\n" << exported.out;
      const std::string line =
          exported.out.substr(row + 1, exported.out.find('\n', row + 1) - row - 1);
      EXPECT_EQ(line.substr(line.find(',', 11) + 1), std::to_string(miles) + ",0,0,0") << line;
    }
    const RunResult checked = runPklog(pair.folder(side), {"check"});
    EXPECT_EQ(checked.status, 0) << checked.out;
  }
}

}  // namespace
}  // namespace pk::test
