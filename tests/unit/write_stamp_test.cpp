// The write time and the writer's identity in the stamp: never going back, read by the kit's own
// decoding, the check still covering them; the identity told apart by machine and user.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>

#include "log/record_format.hpp"
#include "log/record_stamp.hpp"
#include "log/write_identity.hpp"
#include "tests/support/log_bytes.hpp"

namespace pk {
namespace {

constexpr LogDate kBegan{2026, 20};
constexpr std::uint64_t kWriter = 0x0123456789ABCDEFull;

RecordBytes stampedWith(std::optional<std::int64_t> writtenAt) {
  RecordBytes bytes{};
  encodeRecord(DayRecord{5, 160, 45, 7}, bytes);
  stampRecord(bytes, 2026, kBegan);
  if (writtenAt) markWritten(bytes, RecordBytes{}, *writtenAt, kWriter);
  return bytes;
}

std::string textOf(const RecordBytes& bytes) {
  return std::string(bytes.begin(), bytes.end());
}

TEST(WriteStamp, TheTimeIsTheClockOrOneSecondPastThePreviousWrite) {
  constexpr std::int64_t kClock = 1'798'000'000;
  constexpr std::int64_t kLatest = std::numeric_limits<std::int64_t>::max();
  RecordBytes unstamped{};
  encodeRecord(DayRecord{1, 2, 3, 4}, unstamped);
  struct Case {
    const char* name;
    RecordBytes previous;
    std::int64_t clock;
    std::int64_t expected;
  };
  const Case cases[] = {
      {"no record there", RecordBytes{}, kClock, kClock},
      {"a record from before stamps", unstamped, kClock, kClock},
      {"a stamp with no write time", stampedWith(std::nullopt), kClock, kClock},
      {"written before", stampedWith(kClock - 3600), kClock, kClock},
      {"written in the same second", stampedWith(kClock), kClock, kClock + 1},
      {"written by a clock an hour ahead", stampedWith(kClock + 3600), kClock, kClock + 3601},
      {"the clock before 1970", RecordBytes{}, -5, 1},
      {"the last second there is", stampedWith(kLatest), kClock, kLatest},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RecordBytes bytes = stampedWith(std::nullopt);
    const std::string before = textOf(bytes);
    markWritten(bytes, c.previous, c.clock, kWriter);
    const std::string after = textOf(bytes);
    // Read back by the kit's own decoding, not the program's.
    const std::optional<test::WriteMarkSeen> mark = test::writeMarkOf(after);
    ASSERT_TRUE(mark);
    EXPECT_EQ(mark->time, c.expected);
    EXPECT_EQ(mark->writer, kWriter);
    EXPECT_EQ(writeTimeOf(bytes), c.expected);
    EXPECT_EQ(writerOf(bytes), kWriter);
    // The check covers the new bytes, and nothing else moved.
    EXPECT_EQ(stampedYear(bytes), 2026);
    EXPECT_EQ(after.substr(0, 16), before.substr(0, 16));
    EXPECT_EQ(after.substr(24, 68), before.substr(24, 68));
    EXPECT_EQ(after.substr(100, 24), before.substr(100, 24));
  }
}

TEST(WriteStamp, AChangedWriteTimeOrWriterBreaksTheCheck) {
  for (const std::size_t at : {16u, 23u, 92u, 99u}) {
    RecordBytes bytes = stampedWith(1'798'000'000);
    bytes[at] ^= 0x01;
    EXPECT_EQ(stampedYear(bytes), std::nullopt) << "byte " << at;
    EXPECT_EQ(writeTimeOf(bytes), std::nullopt) << "byte " << at;
    EXPECT_EQ(writerOf(bytes), 0u) << "byte " << at;
  }
}

TEST(WriteStamp, TheWriterDiffersByMachineAndByUserAndIsTheKitsOwnDerivation) {
  const std::uint64_t base = writerIdentityOf("3d1219c7c4c5404aaa1f6d2a48adfda4", 1000);
  EXPECT_EQ(writerIdentityOf("3d1219c7c4c5404aaa1f6d2a48adfda4\n", 1000), base);
  EXPECT_NE(writerIdentityOf("3d1219c7c4c5404aaa1f6d2a48adfda5", 1000), base);
  EXPECT_NE(writerIdentityOf("3d1219c7c4c5404aaa1f6d2a48adfda4", 1001), base);
  // A host name and a machine id that spell the same text with the user's id are not confused
  // with another user's: the user's id is kept apart from the source by a line end.
  EXPECT_NE(writerIdentityOf("host1", 23), writerIdentityOf("host12", 3));
  EXPECT_NE(base, 0u);
  EXPECT_EQ(thisWriter(), test::writerIdentity());
}

}  // namespace
}  // namespace pk
