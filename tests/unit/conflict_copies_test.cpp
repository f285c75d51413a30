// Conflict copies' names: the shapes a synced folder makes of the log, its archives, the record
// beside them and names without an extension, the near misses that are some other file, and the
// copies found beside a log, links and directories left out.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <optional>
#include <string>
#include <vector>

#include "log/conflict_copies.hpp"
#include "tests/support/temp_dir.hpp"

namespace pk {
namespace {

TEST(ConflictName, ReadsTheShapesACopyTakes) {
  struct Case {
    const char* name;
    const char* original;
    const char* when;
    const char* device;
  };
  const Case cases[] = {
      {"training.sync-conflict-20261230-101500-ABCDEFG.log", "training.log", "20261230-101500",
       "ABCDEFG"},
      {"training-2025.sync-conflict-20260101-000000-Z2345A7.log", "training-2025.log",
       "20260101-000000", "Z2345A7"},
      // Only the last dot starts the extension.
      {"training.activities.sync-conflict-20240229-235959-QWERTYU.sqlite",
       "training.activities.sqlite", "20240229-235959", "QWERTYU"},
      // No extension: the mark ends the name; a hidden name is all extension.
      {"diary.sync-conflict-20261230-101500-ABCDEFG", "diary", "20261230-101500", "ABCDEFG"},
      {".sync-conflict-20261230-101500-ABCDEFG.diary", ".diary", "20261230-101500", "ABCDEFG"},
      {"training.sync-conflict-20261230-101500-ABCDEFG.", "training.", "20261230-101500",
       "ABCDEFG"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::optional<ConflictName> parts = conflictNameOf(c.name);
    ASSERT_TRUE(parts.has_value());
    EXPECT_EQ(parts->original, c.original);
    EXPECT_EQ(parts->when, c.when);
    EXPECT_EQ(parts->device, c.device);
  }
}

TEST(ConflictName, NearMissesAreOtherFiles) {
  for (const char* name : {
           "training.log",
           "training-20261230-101500.log",                       // a backup
           "training.sync-conflict-20261230-101500.log",         // no device
           "training.sync-conflict-20261230-101500-ABCDEF.log",  // six characters
           "training.sync-conflict-20261230-101500-ABCDEFGH.log",
           "training.sync-conflict-20261230-101500-abcdefg.log",  // not base 32
           "training.sync-conflict-20261230-101500-ABCDEF1.log",
           "training.sync-conflict-20261230-101500-ABCDEF8.log",
           "training.sync-conflict-20261330-101500-ABCDEFG.log",  // month 13
           "training.sync-conflict-20250229-101500-ABCDEFG.log",  // no 29 February
           "training.sync-conflict-21000229-101500-ABCDEFG.log",
           "training.sync-conflict-20260431-101500-ABCDEFG.log",
           "training.sync-conflict-20261200-101500-ABCDEFG.log",
           "training.sync-conflict-00001230-101500-ABCDEFG.log",
           "training.sync-conflict-20261230-241500-ABCDEFG.log",
           "training.sync-conflict-20261230-106000-ABCDEFG.log",
           "training.sync-conflict-20261230-101560-ABCDEFG.log",
           "training.sync-conflict-2026123-0101500-ABCDEFG.log",  // the dash moved
           "training.sync-conflict-20261230_101500-ABCDEFG.log",
           "training.sync-conflict-2026+230-101500-ABCDEFG.log",
           "training.sync_conflict-20261230-101500-ABCDEFG.log",
           "training.Sync-Conflict-20261230-101500-ABCDEFG.log",
           "training-sync-conflict-20261230-101500-ABCDEFG.log",
           "training.sync-conflict-20261230-101500-ABCDEFG.log.gz",  // the copy's copy, packed
           "training.sync-conflict-20261230-101500-ABCDEFG.x.log",
           "my.diary.sync-conflict-20261230-101500-ABCDEFG",  // would have kept ".diary" last
           ".sync-conflict-20261230-101500-ABCDEFG",
           "sync-conflict-20261230-101500-ABCDEFG.log",
       }) {
    SCOPED_TRACE(name);
    EXPECT_EQ(conflictNameOf(name), std::nullopt);
  }
}

TEST(ConflictCopies, FindsTheCopiesOfTheLogItsArchivesAndItsCompanionsOnly) {
  test::TempDir dir;
  for (const char* name : {
           "training.log",
           "training.sync-conflict-20261230-101500-ABCDEFG.log",
           "training.sync-conflict-20261230-101501-HIJKLMN.log",
           "training-2025.sync-conflict-20261230-101500-ABCDEFG.log",
           "training.activities.sync-conflict-20261230-101500-ABCDEFG.sqlite",
           "notes.sync-conflict-20261230-101500-ABCDEFG.txt",  // not the diary's
           "other.sync-conflict-20261230-101500-ABCDEFG.log",
           "training-20261230-101500.sync-conflict-20261230-101500-ABCDEFG.log",  // a backup's
           "training.sync-conflict-20261230-101500-ABCDEFG.csv",
       }) {
    dir.writeFile(name, "x");
  }
  // A link or a directory of that name is no copy of the log, and its target is never read.
  ASSERT_EQ(::symlink("training.log",
                      dir.file("training.sync-conflict-20261230-101502-OPQRSTU.log").c_str()),
            0);
  ASSERT_EQ(::mkdir(dir.file("training.sync-conflict-20261230-101503-VWXYZ23.log").c_str(), 0700),
            0);

  const std::vector<ConflictCopy> copies =
      conflictCopiesOf(dir.file("training.log"), {dir.file("training.activities.sqlite")});
  ASSERT_EQ(copies.size(), 4u);
  EXPECT_EQ(copies[0].path, dir.file("training-2025.sync-conflict-20261230-101500-ABCDEFG.log"));
  EXPECT_EQ(copies[0].original, dir.file("training-2025.log"));
  EXPECT_EQ(copies[0].of, ConflictOf::kArchive);
  EXPECT_EQ(copies[0].year, 2025);
  EXPECT_EQ(copies[1].path,
            dir.file("training.activities.sync-conflict-20261230-101500-ABCDEFG.sqlite"));
  EXPECT_EQ(copies[1].original, dir.file("training.activities.sqlite"));
  EXPECT_EQ(copies[1].of, ConflictOf::kCompanion);
  EXPECT_EQ(copies[2].path, dir.file("training.sync-conflict-20261230-101500-ABCDEFG.log"));
  EXPECT_EQ(copies[2].original, dir.file("training.log"));
  EXPECT_EQ(copies[2].of, ConflictOf::kLog);
  EXPECT_EQ(copies[2].name.device, "ABCDEFG");
  EXPECT_EQ(copies[3].name.device, "HIJKLMN");

  // Named as the log's path names them: a bare name stays bare.
  const test::CurrentTempDir here;
  here.writeFile("training.log", "x");
  here.writeFile("training.sync-conflict-20261230-101500-ABCDEFG.log", "x");
  const std::vector<ConflictCopy> bare = conflictCopiesOf("training.log", {});
  ASSERT_EQ(bare.size(), 1u);
  EXPECT_EQ(bare[0].path, "training.sync-conflict-20261230-101500-ABCDEFG.log");
  EXPECT_EQ(bare[0].original, "training.log");
}

}  // namespace
}  // namespace pk
