// Merging two copies of a record and of a log: a table of record pairs (unchanged, one side, both
// sides, clock skew, missing stamps, different years, three ways from a base), each merged both
// ways round, and whole copies whose moved records land in their archives.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "log/log_merge.hpp"
#include "log/record_format.hpp"
#include "log/record_merge.hpp"
#include "log/record_stamp.hpp"

namespace pk {
namespace {

constexpr LogDate kBegan{2026, 20};
constexpr std::int64_t kNoon = 1'798'000'000;
constexpr std::uint64_t kLaptop = 0x1111;
constexpr std::uint64_t kDesktop = 0x2222;

// A record of `year` as a machine writes it; no time: stamped before write times.
MergeSide written(const DayRecord& values, int year, std::optional<std::int64_t> at,
                  std::uint64_t writer = kLaptop) {
  MergeSide side;
  encodeRecord(values, side.bytes);
  stampRecord(side.bytes, year, kBegan);
  if (at) markWritten(side.bytes, RecordBytes{}, *at, writer);
  side.year = year;
  return side;
}

// Values from before stamps, of `year` by the log's rule.
MergeSide unstamped(const DayRecord& values, int year) {
  MergeSide side;
  encodeRecord(values, side.bytes);
  side.year = year;
  return side;
}

const MergeSide kNothing{};

TEST(RecordMerge, EachPairMergesTheSameEitherWayRound) {
  const DayRecord a{5, 150, 40, 7};
  const DayRecord b{6, 149, 45, 8};
  struct Case {
    const char* name;
    MergeSide ours, theirs;
    std::optional<MergeSide> base;
    MergeSide expected;
    bool conflicted;
    std::optional<int> moved;  // the year of the record that moves to its archive
  };
  const MergeSide aNoon = written(a, 2026, kNoon);
  const MergeSide bLater = written(b, 2026, kNoon + 60, kDesktop);
  const MergeSide bSameSecond = written(b, 2026, kNoon, kDesktop);
  const MergeSide aSkewed = written(a, 2026, kNoon + 3600);  // a clock an hour ahead
  const MergeSide aBefore = unstamped(a, 2026);
  const MergeSide a2025 = written(a, 2025, kNoon + 600);
  const Case cases[] = {
      {"unchanged", aNoon, aNoon, std::nullopt, aNoon, false, std::nullopt},
      {"one side wrote a new day", kNothing, bLater, std::nullopt, bLater, false, std::nullopt},
      {"one side changed it, by the base", aNoon, bSameSecond, aNoon, bSameSecond, false,
       std::nullopt},
      {"both changed it: the later write", aNoon, bLater, std::nullopt, bLater, true, std::nullopt},
      {"the same second: the larger writer", aNoon, bSameSecond, std::nullopt, bSameSecond, true,
       std::nullopt},
      {"clock skew: the later stamp, however set", aSkewed, bLater, std::nullopt, aSkewed, true,
       std::nullopt},
      {"no write time on one side: the stamped one, reported", aBefore, bSameSecond, std::nullopt,
       bSameSecond, true, std::nullopt},
      {"no write time on either side: by the bytes, reported", aBefore, unstamped(b, 2026),
       std::nullopt, unstamped(b, 2026), true, std::nullopt},
      {"different years: the later stays, the earlier moves", a2025, bLater, std::nullopt, bLater,
       false, 2025},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (const bool swapped : {false, true}) {
      SCOPED_TRACE(swapped ? "theirs into ours" : "ours into theirs");
      const MergeSide& ours = swapped ? c.theirs : c.ours;
      const MergeSide& theirs = swapped ? c.ours : c.theirs;
      const RecordMerge merge = mergeRecords(ours, theirs, c.base ? &*c.base : nullptr);
      EXPECT_EQ(merge.result, c.expected.bytes);
      EXPECT_EQ(merge.conflicted, c.conflicted);
      ASSERT_EQ(merge.moved.has_value(), c.moved.has_value());
      if (c.moved) {
        EXPECT_EQ(merge.moved->year, c.moved);
        EXPECT_EQ(merge.moved->bytes, a2025.bytes);
      }
      if (merge.conflicted) {
        EXPECT_EQ(merge.loser, merge.result == ours.bytes ? theirs.bytes : ours.bytes);
      }
    }
  }
}

TEST(RecordMerge, WithTheBaseEachMeasureMergesThreeWays) {
  const MergeSide base = written({5, 150, 40, 7}, 2026, kNoon);
  // A weight on the laptop, miles on the desktop: both stay.
  const MergeSide laptop = written({5, 148, 40, 7}, 2026, kNoon + 10, kLaptop);
  const MergeSide desktop = written({8, 150, 40, 7}, 2026, kNoon + 20, kDesktop);
  for (const bool swapped : {false, true}) {
    const RecordMerge merge =
        swapped ? mergeRecords(desktop, laptop, &base) : mergeRecords(laptop, desktop, &base);
    EXPECT_EQ(decodeRecord(merge.result), (DayRecord{8, 148, 40, 7}));
    EXPECT_FALSE(merge.conflicted);
    // The later write's stamp, sealed again over the merged values: both machines make these
    // bytes.
    EXPECT_EQ(stampedYear(merge.result), 2026);
    EXPECT_EQ(writeTimeOf(merge.result), kNoon + 20);
    EXPECT_EQ(writerOf(merge.result), kDesktop);
  }
  // The same measure changed both ways: the later write's value, reported.
  const MergeSide both = written({5, 147, 40, 7}, 2026, kNoon + 30, kDesktop);
  const RecordMerge merge = mergeRecords(laptop, both, &base);
  EXPECT_EQ(decodeRecord(merge.result), (DayRecord{5, 147, 40, 7}));
  EXPECT_TRUE(merge.conflicted);
}

TEST(LogMerge, ARecordOfAnotherYearMovesToItsArchiveAndArchivesMergeToo) {
  // Our log holds 2025's day 10, theirs 2026's; their archive of 2024 holds day 3, ours none.
  LogCopy ours, theirs;
  ours.stampsBegan = theirs.stampsBegan = kBegan;
  const MergeSide old = written({3, 0, 0, 0}, 2025, kNoon);
  const MergeSide fresh = written({4, 0, 0, 0}, 2026, kNoon + 5, kDesktop);
  const MergeSide kept = written({2, 0, 0, 0}, 2024, kNoon - 99, kDesktop);
  ours.files[kMergeLogKey].resize(10);
  ours.files[kMergeLogKey][9] = old.bytes;
  theirs.files[kMergeLogKey].resize(10);
  theirs.files[kMergeLogKey][9] = fresh.bytes;
  theirs.files[2024].resize(3);
  theirs.files[2024][2] = kept.bytes;
  const MergePlan plan = planMerge(ours, theirs, nullptr);
  ASSERT_EQ(plan.writes.size(), 3u);
  EXPECT_EQ(plan.writes.at(kMergeLogKey),
            (std::vector<std::pair<DayNumber, RecordBytes>>{{10, fresh.bytes}}));
  EXPECT_EQ(plan.writes.at(2025),
            (std::vector<std::pair<DayNumber, RecordBytes>>{{10, old.bytes}}));
  EXPECT_EQ(plan.writes.at(2024),
            (std::vector<std::pair<DayNumber, RecordBytes>>{{3, kept.bytes}}));
  EXPECT_TRUE(plan.unplaced.empty());
  // Merged the other way round, nothing of theirs changes but the archive that takes 2025's day.
  const MergePlan back = planMerge(theirs, ours, nullptr);
  ASSERT_EQ(back.writes.size(), 1u);
  EXPECT_EQ(back.writes.at(2025),
            (std::vector<std::pair<DayNumber, RecordBytes>>{{10, old.bytes}}));
}

}  // namespace
}  // namespace pk
