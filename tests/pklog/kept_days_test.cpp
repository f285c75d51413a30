// The days of the log and its archives: each record dated in the year its values belong to, a
// year read wherever it is kept, and every year in date order with no day twice.
#include "pklog/days/kept_days.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/support/log_bytes.hpp"

namespace pk::pklog {
namespace {

// Today 10 January 2027.
const LogToday kToday{2027, 10};

RecordBytes bytesOf(const std::string& text) {
  RecordBytes bytes{};
  std::copy_n(text.begin(), std::min(text.size(), bytes.size()), bytes.begin());
  return bytes;
}

RecordBytes stamped(int miles, int year) {
  // Stamps began in these logs today.
  return bytesOf(test::stampedRecordBytes({miles, 0, 0, 0}, year, test::StampDay{2027, 10}));
}

RecordBytes unstamped(int miles) {
  return bytesOf(test::recordBytes({miles, 0, 0, 0}));
}

LogSnapshot snapshotOf(std::vector<std::pair<DayNumber, RecordBytes>> records, DayNumber length) {
  LogSnapshot snapshot;
  snapshot.records.resize(static_cast<std::size_t>(length));
  for (const auto& [day, bytes] : records)
    snapshot.records[static_cast<std::size_t>(day - 1)] = bytes;
  snapshot.size = length * kRecordSize;
  return snapshot;
}

// "2027-01-05 5" for each day: its date and miles.
std::vector<std::string> listed(const std::vector<LogDay>& days) {
  std::vector<std::string> lines;
  for (const LogDay& day : days)
    lines.push_back((day.date ? isoText(*day.date) : "day " + std::to_string(day.day)) + " " +
                    std::to_string(day.record.miles));
  return lines;
}

// The log after a turn of the year: days 1 and 5 written in 2027, day 5 of 2026 archived, day
// 300 left from 2026 without a stamp (from before stamps), day 200 written late in 2025's
// archive only, and a record of the archive that the log holds too.
KeptLog keptAtTheTurn() {
  KeptLog kept;
  kept.log = snapshotOf({{1, stamped(1, 2027)}, {5, stamped(5, 2027)}, {300, unstamped(30)}}, 300);
  kept.archives[2026] = snapshotOf({{5, stamped(50, 2026)}, {300, stamped(31, 2026)}}, 300);
  kept.archives[2025] = snapshotOf({{200, stamped(20, 2025)}}, 200);
  return kept;
}

TEST(KeptDays, EachYearsDaysReadBackWithTheirOwnDates) {
  const KeptLog kept = keptAtTheTurn();
  struct Case {
    const char* what;
    YearChoice choice;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {"the log, each record in its year", {}, {"2026-10-27 30", "2027-01-01 1", "2027-01-05 5"}},
      {"2026 wherever kept: the log's day 300 before the archive's copy",
       {2026, false},
       {"2026-01-05 50", "2026-10-27 30"}},
      {"2027: the record without a stamp taken as 2027's, as before stamps",
       {2027, false},
       {"2027-01-01 1", "2027-01-05 5", "2027-10-27 30"}},
      {"2025, kept in its archive, and the log's record without a stamp",
       {2025, false},
       {"2025-07-19 20", "2025-10-27 30"}},
      {"every year in date order",
       {std::nullopt, true},
       {"2025-07-19 20", "2026-01-05 50", "2026-10-27 30", "2027-01-01 1", "2027-01-05 5"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(listed(keptDays(kept, kToday, c.choice, {})), c.lines);
  }
}

TEST(KeptDays, ADateRangeRunsAcrossTheYearsAndRecordsBeyond365ComeLast) {
  KeptLog kept = keptAtTheTurn();
  kept.log.records.resize(400);
  kept.log.records[399] = stamped(40, 2026);
  EXPECT_EQ(listed(keptDays(kept, kToday, {std::nullopt, true}, {})).back(), "day 400 40");
  const DayFilter range{false, DateInput{5, 2026}, DateInput{1, 2027}};
  EXPECT_EQ(listed(keptDays(kept, kToday, {std::nullopt, true}, range)),
            (std::vector<std::string>{"2026-01-05 50", "2026-10-27 30", "2027-01-01 1"}));
}

TEST(KeptDays, UnwrittenRecordsAreDatedByTheEntryRuleOrTheChosenYear) {
  KeptLog kept;
  kept.log = snapshotOf({}, 12);
  const DayFilter every{true, std::nullopt, std::nullopt};
  const std::vector<std::string> lines = listed(keptDays(kept, kToday, {}, every));
  // Days 11 and 12 come after today: last year's, so they are listed first.
  ASSERT_EQ(lines.size(), 12u);
  EXPECT_EQ(lines.front(), "2026-01-11 0");
  EXPECT_EQ(lines.back(), "2027-01-10 0");
  EXPECT_EQ(listed(keptDays(kept, kToday, {2024, false}, every)).front(), "2024-01-01 0");
}

}  // namespace
}  // namespace pk::pklog
