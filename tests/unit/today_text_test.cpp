// Today's date text: its form for fixed dates, the day number it gives, and the system clock.
#include <gtest/gtest.h>

#include <ctime>
#include <string>

#include "app/run_state.hpp"
#include "calendar/day_number.hpp"
#include "calendar/today_text.hpp"

namespace pk {
namespace {

// Checks the date text against dates the tests choose, then against the real clock. SetUp installs
// theFixedDate as the date source, so a test assigns fixedDate before it calls todayText, and the
// same text is fed to dayNumberFromText to check the day number. The last test removes the source
// and compares with text built separately from the system time.
LocalDate fixedDate{};
LocalDate theFixedDate() {
  return fixedDate;
}

class TodayTextTest : public testing::Test {
 protected:
  void SetUp() override {
    Seams seams;
    seams.dateSource = theFixedDate;
    resetRunState(seams);
  }
  void TearDown() override { resetRunState(); }
};

TEST_F(TodayTextTest, TenCharactersWithLeadingZeros) {
  struct Case {
    LocalDate date;
    const char* text;
  };
  // The year 987 is padded to four digits, which keeps the text ten characters long.
  const Case cases[] = {
      {{1987, 3, 15}, "03-15-1987"},
      {{2000, 1, 1}, "01-01-2000"},
      {{2024, 12, 31}, "12-31-2024"},
      {{987, 10, 5}, "10-05-0987"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    fixedDate = c.date;
    EXPECT_EQ(todayText(), c.text);
  }
}

TEST_F(TodayTextTest, LeapDaySharesDaySixtyWithFirstOfMarch) {
  struct Case {
    LocalDate date;
    int day;
  };
  // February 28 is day 31 + 28 = 59. As February 29 and March 1 both give 60, later days count as
  // in a common year and December 31 of a leap year is 365.
  const Case cases[] = {
      {{2024, 2, 28}, 59}, {{2024, 2, 29}, 60},   {{2024, 3, 1}, 60},
      {{2023, 3, 1}, 60},  {{2024, 12, 31}, 365},
  };
  for (const Case& c : cases) {
    fixedDate = c.date;
    SCOPED_TRACE(todayText());
    EXPECT_EQ(dayNumberFromText(todayText()), c.day);
  }
}

std::string clockText() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char text[16];
  std::strftime(text, sizeof text, "%m-%d-%Y", &local);
  return text;
}

TEST_F(TodayTextTest, NullSourceGoesBackToTheSystemClock) {
  setDateSource(nullptr);
  // Read around the call, in case midnight passes in between.
  const std::string before = clockText();
  const std::string today = todayText();
  const std::string after = clockText();
  EXPECT_TRUE(today == before || today == after) << today << " vs " << before << "/" << after;
}

}  // namespace
}  // namespace pk
