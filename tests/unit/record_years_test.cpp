// The year stamp's bytes and how it is told from other bytes, the year rules for entries and for
// records without a stamp, where an entry goes, and the archives' names.
#include <gtest/gtest.h>

#include <algorithm>
#include <ctime>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "log/archive_name.hpp"
#include "log/record_format.hpp"
#include "log/record_stamp.hpp"
#include "log/record_years.hpp"
#include "tests/support/log_bytes.hpp"

namespace pk {
namespace {

// Shorter text leaves the remaining bytes zero, and longer text is cut at the record's size.
RecordBytes bytesOf(std::string_view text) {
  RecordBytes bytes{};
  std::copy_n(text.begin(), std::min(text.size(), bytes.size()), bytes.begin());
  return bytes;
}

// Keeps zero bytes too, so a comparison covers the whole record and a mismatch anywhere in it
// shows.
std::string textOf(const RecordBytes& bytes) {
  return std::string(bytes.begin(), bytes.end());
}

// The day the stamps of the tests' logs began: 20 January 2026.
constexpr LogDate kBegan{2026, 20};
// The same day as kBegan in the type the test helpers take; the two must change together, or the
// expected bytes no longer match.
constexpr test::StampDay kBeganDay{2026, 20};

// The numbers must be encoded before stamping, because the stamp's check covers them as well: a
// number changed afterwards makes the stamp invalid.
RecordBytes stamped(const DayRecord& record, int year) {
  RecordBytes bytes{};
  encodeRecord(record, bytes);
  stampRecord(bytes, year, kBegan);
  return bytes;
}

TEST(RecordStamp, LaysOutMarkerVersionYearAndCheckAsDocumented) {
  // 1 and 9999 are the ends of the accepted range; 0 and 10000 are refused further down.
  for (const int year : {1, 1987, 2026, 9999}) {
    SCOPED_TRACE(year);
    const RecordBytes bytes = stamped(DayRecord{5, 160, 45, 7}, year);
    EXPECT_EQ(textOf(bytes), test::stampedRecordBytes({5, 160, 45, 7}, year, kBeganDay));
    EXPECT_EQ(stampedYear(bytes), year);
    EXPECT_EQ(stampsBeganIn(bytes), kBegan);
    // The four numbers are untouched.
    EXPECT_EQ(decodeRecord(bytes), (DayRecord{5, 160, 45, 7}));
  }
}

TEST(RecordStamp, RestampingReplacesWhateverBytes8To127Held) {
  RecordBytes bytes{};
  // The filler is nonzero so that any byte that neither encodeRecord nor stampRecord writes shows
  // up in the comparison of the whole record.
  std::fill(bytes.begin(), bytes.end(), std::uint8_t{0xAB});
  encodeRecord(DayRecord{1, 2, 3, 4}, bytes);
  stampRecord(bytes, 2026, kBegan);
  EXPECT_EQ(textOf(bytes), test::stampedRecordBytes({1, 2, 3, 4}, 2026, kBeganDay));
}

TEST(RecordStamp, OnlyAWholeMatchingStampGivesAYear) {
  const std::string good = test::stampedRecordBytes({5, 160, 45, 7}, 2026);
  // A copy of `good` with byte `at` set to `value`, and the check made right again if asked.
  const auto changed = [&](std::size_t at, char value, bool recheck) {
    std::string text = good;
    text[at] = value;
    if (recheck) {
      RecordBytes bytes = bytesOf(text);
      // The check is computed over bytes 0 to 123 and stored in bytes 124 to 127, low byte first:
      // i = 1 puts bits 8 to 15 into byte 125.
      const std::uint32_t check = crc32Of(bytes.data(), 124);
      for (int i = 0; i < 4; ++i)
        text[124 + static_cast<std::size_t>(i)] = static_cast<char>((check >> (8 * i)) & 0xFF);
    }
    return text;
  };
  struct Case {
    const char* what;
    std::string record;
    std::optional<int> year;
  };
  // Where the check is made right again, the changed byte alone decides the result: a wrong marker
  // or version 0 gives no year, but a higher version or a value in bytes 16 or 24 leaves the year
  // readable. Without that step, the stale check is what refuses the record.
  const Case cases[] = {
      {"zeros after the numbers, as before stamps", test::recordBytes({5, 160, 45, 7}), {}},
      {"stray bytes", std::string(128, '\xFF'), {}},
      {"a number changed without the stamp", changed(0, 6, false), {}},
      {"a marker byte changed", changed(9, 'k', true), {}},
      {"the check changed", changed(127, '\x00', false), {}},
      {"version 0", changed(12, 0, true), {}},
      {"a later version, its check right", changed(12, 2, true), 2026},
      {"the written-at time set, its check right", changed(16, 0x42, true), 2026},
      {"a note set, its check right", changed(24, 'r', true), 2026},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(stampedYear(bytesOf(c.record)), c.year);
  }
}

TEST(RecordStamp, YearsOutOfRangeFailTheirCheckEvenWhenWellFormed) {
  // Built with a right check around years 0 and 10000: the range, not the check, refuses them.
  for (const int year : {0, 10000}) {
    SCOPED_TRACE(year);
    EXPECT_EQ(stampedYear(bytesOf(test::stampedRecordBytes({1, 1, 1, 1}, year))), std::nullopt);
  }
}

TEST(EntryYear, DaysUpToTodayAreThisYearsAndLaterOnesLastYears) {
  struct Case {
    const char* what;
    DayNumber day;
    LogToday today;
    int year;
  };
  // A day number up to today's belongs to this year, and a greater one to the year before, since
  // it has not come yet: day 365 entered on day 2 of 2027 is from 2026. The day itself is not
  // limited, so 400 follows the same rule.
  const Case cases[] = {
      {"today", 74, {2026, 74}, 2026},
      {"yesterday", 73, {2026, 74}, 2026},
      {"tomorrow", 75, {2026, 74}, 2025},
      {"December 31st on December 31st", 365, {2026, 365}, 2026},
      {"January 1st on January 1st", 1, {2027, 1}, 2027},
      {"a late entry: December 31st on January 2nd", 365, {2027, 2}, 2026},
      {"a record beyond 365", 400, {2026, 365}, 2025},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(entryYear(c.day, c.today), c.year);
  }
}

TEST(RecordYear, AStampDecidesAndARecordWithoutOneTakesTheEntryRuleOnTheDayStampsBegan) {
  // Stamps began in this log on 10 January 2027.
  const LogDate began{2027, 10};
  struct Case {
    const char* what;
    RecordBytes bytes;
    DayNumber day;
    std::optional<int> year;
  };
  // A stamp gives its year even when all four numbers are zero. Without a stamp, four zero numbers
  // mean no record, whatever bytes follow, and one nonzero number is enough to make it one. Its
  // day is then compared with day 10 of 2027: day 10 is 2027, day 11 is 2026.
  const Case cases[] = {
      {"stamped, after today", stamped({5, 160, 45, 7}, 2027), 200, 2027},
      {"stamped with zeros", stamped({}, 2024), 5, 2024},
      {"no stamp, up to today", bytesOf(test::recordBytes({5, 0, 0, 0})), 10, 2027},
      {"no stamp, after today", bytesOf(test::recordBytes({5, 0, 0, 0})), 11, 2026},
      {"no stamp, stray bytes after the numbers",
       bytesOf(test::fieldBytes({0, 150, 0, 0}) + std::string(120, 'x')), 300, 2026},
      {"never written", RecordBytes{}, 5, std::nullopt},
      {"no stamp, zero numbers, stray bytes", bytesOf(std::string(8, '\0') + "junk"), 5, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(recordYear(c.bytes, c.day, began), c.year);
  }
  // Pinned by --year, a record without a stamp is of that year; a stamp still decides.
  EXPECT_EQ(recordYear(bytesOf(test::recordBytes({5, 0, 0, 0})), 11, began, 1999), 1999);
  EXPECT_EQ(recordYear(stamped({5, 0, 0, 0}, 2027), 11, began, 1999), 2027);
}

// Noon of a local date, as a file's modification time.
std::time_t noonOf(int year, int month, int day) {
  std::tm local{};
  local.tm_year = year - 1900;
  local.tm_mon = month - 1;
  local.tm_mday = day;
  local.tm_hour = 12;
  // Leaves it to mktime to find whether summer time applies on that date. Noon is far enough from
  // midnight that an hour's shift could not change the day.
  local.tm_isdst = -1;
  return std::mktime(&local);
}

TEST(RecordYear, StampsBeganOnTheDayTheFirstStampCarriesOrWhenTheLogWasLastChanged) {
  const LogToday today{2028, 100};
  const std::time_t modified = noonOf(2027, 3, 15);
  // 15 March is day 74 of 2027: 31 + 28 + 15.
  EXPECT_EQ(logDateAt(modified), (LogDate{2027, 74}));
  // The records start as all zero bytes, which counts as nothing written.
  std::vector<RecordBytes> records(3);
  // Nothing written yet: stamps begin today.
  EXPECT_EQ(stampsBeganOf(records, modified, today), today);
  // Written before stamps: the records are as old as the log's last change.
  records[0] = bytesOf(test::recordBytes({5, 0, 0, 0}));
  EXPECT_EQ(stampsBeganOf(records, modified, today), (LogDate{2027, 74}));
  // One stamped record outweighs the modification time, even behind an unstamped one. The result
  // is the start day carried inside the stamp, 20 January 2026, not the record's own year 2027.
  records[2] = stamped({1, 0, 0, 0}, 2027);
  EXPECT_EQ(stampsBeganOf(records, modified, today), kBegan);
}

TEST(PlaceEntry, AnotherYearsRecordIsArchivedOrTheEntryGoesToItsYearsArchive) {
  struct Case {
    const char* what;
    std::optional<int> logYear;
    int entry;
    bool keepNewerInLog;
    EntryPlace place;
  };
  // In a place, the first value is the year under which the log's record is archived, if it has to
  // move, and the second tells whether the entry itself goes to an archive instead of the log.
  // keepNewerInLog changes the outcome only when the log's record is newer than the entry; an
  // older record is archived either way.
  const Case cases[] = {
      {"nothing there", std::nullopt, 2027, false, {}},
      {"the same year", 2027, 2027, true, {}},
      {"last year's, by the diary", 2026, 2027, false, {2026, false}},
      {"last year's, by pklog", 2026, 2027, true, {2026, false}},
      {"a newer year's, by the diary", 2027, 2026, false, {2027, false}},
      {"a newer year's, by pklog", 2027, 2026, true, {std::nullopt, true}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(placeEntry(c.logYear, c.entry, c.keepNewerInLog), c.place);
  }
}

TEST(ArchiveName, TheYearGoesBeforeTheExtensionInTheLogsDirectory) {
  struct Case {
    const char* log;
    int year;
    const char* archive;
  };
  // The year is padded to four digits and goes before the last dot of the file name, so
  // my.days.log keeps its first dot. A name without a dot, or with just a leading one, has no
  // extension and gets the year at its end.
  const Case cases[] = {
      {"training.log", 2026, "training-2026.log"},
      {"training.log", 7, "training-0007.log"},
      {"runs/2026/my.days.log", 2025, "runs/2026/my.days-2025.log"},
      {"/var/log", 2026, "/var/log-2026"},
      {"dir/.hidden", 2026, "dir/.hidden-2026"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.log);
    EXPECT_EQ(archivePath(c.log, c.year), c.archive);
    const std::string archive = c.archive;
    // Reads the year back from the bare file name. With no slash, find_last_of gives npos, and
    // adding 1 wraps to 0, so the whole name is used.
    EXPECT_EQ(archiveYearOf(c.log, archive.substr(archive.find_last_of('/') + 1)), c.year);
  }
}

// An archive needs the log's own stem, a hyphen, exactly four digits and the log's extension. 0000
// has the right form but is refused, as year 0 is in a stamp.
TEST(ArchiveName, OtherNamesBesideTheLogAreNoArchives) {
  for (const char* name :
       {"training.log", "training-20261224-210000.log", "training-226.log", "training-2026.csv",
        "training-20x6.log", "training-0000.log", "other-2026.log", "training_2026.log"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(archiveYearOf("dir/training.log", name), std::nullopt);
  }
}

}  // namespace
}  // namespace pk
