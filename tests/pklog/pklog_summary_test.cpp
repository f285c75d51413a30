// pklog summary on a real log: ISO weeks that cross the turn of the year, calendar months, the
// mean feel of the days that have one, the first and last weight, a date range.
#include <gtest/gtest.h>

#include "tests/pklog/pklog_run.hpp"
#include "tests/support/temp_dir.hpp"

namespace pk::test {
namespace {

// 2027: January 1st is a Friday, so days 1 to 3 belong to the last ISO week of 2026.
const std::vector<std::pair<int, Fields>> kDays = {
    {1, {5, 40, 7, 160}},   // Fri 2027-01-01
    {3, {3, 30, 0, 0}},     // Sun 2027-01-03: no feel, no weight
    {4, {10, 80, 8, 158}},  // Mon 2027-01-04: week 1
    {10, {6, 50, 6, 0}},    // Sun 2027-01-10
    {32, {4, 35, 5, 157}},  // Mon 2027-02-01
    {366, {9, 9, 9, 9}},    // no date: left out
};

TEST(PklogSummary, ByWeekAndByMonth) {
  TempDir dir;
  dir.writeFile("training.log", logBytes(366, kDays));
  const std::pair<std::vector<std::string>, std::string> cases[] = {
      {{"summary"},
       "period    days  miles  time  mean-feel  first-weight  last-weight\n"
       "2026-W53     2      8    70        7.0           160          160\n"
       "2027-W01     2     16   130        7.0           158          158\n"
       "2027-W05     1      4    35        5.0           157          157\n"
       "total        5     28   235        6.5           160          157\n"},
      {{"summary", "--by", "month"},
       "period   days  miles  time  mean-feel  first-weight  last-weight\n"
       "2027-01     4     24   200        7.0           160          158\n"
       "2027-02     1      4    35        5.0           157          157\n"
       "total       5     28   235        6.5           160          157\n"},
      {{"summary", "--from", "1/3", "--to", "2027-01-03"},
       "period    days  miles  time  mean-feel  first-weight  last-weight\n"
       "2026-W53     1      3    30          -             -            -\n"
       "total        1      3    30          -             -            -\n"},
  };
  for (const auto& [args, expected] : cases) {
    SCOPED_TRACE(::testing::PrintToString(args));
    std::vector<std::string> withYear = {"--year", "2027"};
    withYear.insert(withYear.end(), args.begin(), args.end());
    const RunResult result = runPklog(dir.path(), withYear);
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out, expected);
  }
}

}  // namespace
}  // namespace pk::test
