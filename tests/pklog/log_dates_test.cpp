// Dates: the forms pklog takes, each reaching the record the diary's calendar gives the same
// text; the dates it prints, which name their record again; and the year each day gets.
#include "pklog/basics/log_dates.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "calendar/day_number.hpp"
#include "calendar/today_text.hpp"

namespace pk::pklog {
namespace {

// Today 24 December 2026 (day 358), unless a year is pinned.
const YearRule kRule{2026, 358, std::nullopt};

struct DateCase {
  std::string text;
  std::optional<int> day;  // none: refused
  int year = 0;
};

TEST(LogDates, ReadsIsoAndTheDiaryForms) {
  const DateCase cases[] = {
      {"2026-03-15", 74, 2026},
      {"1987-03-15", 74, 1987},  // the year is the one written
      {"2024-02-29", 60, 2024},  // a leap day shares March 1st's record, as in the diary
      {"2024-03-01", 60, 2024},
      {"2026-12-31", 365, 2026},
      {"2026-01-01", 1, 2026},
      {"2025-02-29", std::nullopt},  // not a leap year
      {"2026-13-01", std::nullopt},
      {"2026-04-31", std::nullopt},
      {"2026-00-10", std::nullopt},
      {"0000-01-01", std::nullopt},
      {"3/15", 74, 2026},
      {"03/15", 74, 2026},
      {"12/25", 359, 2025},      // after today: last year
      {"12/24", 358, 2026},      // today: this year
      {"03-15-1987", 74, 2026},  // the diary reads no year, nor does pklog from its forms
      {"12/31/87", 365, 2025},
      {"12/5/87", 339, 2026},  // the diary's positions and month/day/year agree
      // Where the diary's positions and month/day/year part, neither is guessed:
      {"2/28/87", std::nullopt},    // the diary takes the day from "8/": February 8th
      {"3/15/2026", std::nullopt},  // March 5th to the diary
      {"3-5", std::nullopt},        // "-5" is minus five to the diary
      {"4/31", std::nullopt},       // no April 31st; the diary runs on to May 1st
      {"2/29", 60, 2026},           // shares March 1st's record, as in the diary
      {"1-5", std::nullopt},        // day -5 in the diary: no record
      {"13/1", std::nullopt},
      {"0/10", std::nullopt},
      {"12/99", std::nullopt},
      {"1/0", std::nullopt},
      {"", std::nullopt},
      {"5", std::nullopt},
      {"today", std::nullopt},
      {"3/15/", std::nullopt},
      {"3/15/198", std::nullopt},
      {"3/15-87", std::nullopt},
      {"+3/15", std::nullopt},
      {"3/15 ", std::nullopt},
  };
  for (const DateCase& c : cases) {
    SCOPED_TRACE(c.text);
    std::string why;
    const std::optional<DateInput> date = readDate(c.text, kRule, why);
    ASSERT_EQ(date.has_value(), c.day.has_value()) << why;
    if (!date) {
      EXPECT_FALSE(why.empty());
      continue;
    }
    EXPECT_EQ(date->day, *c.day);
    EXPECT_EQ(date->year, c.year);
  }
}

// A diary form is taken only where the diary's reading by position and the calendar's
// month/day/year name the same real date, and then it is the diary's record.
TEST(LogDates, DiaryFormsAreTakenWhereBothReadingsAgree) {
  constexpr int kMonthDays[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  int taken = 0;
  for (int month = 1; month <= 12; ++month) {
    for (int day = 1; day <= 31; ++day) {
      int before = 0;
      for (int m = 1; m < month; ++m)
        before += m == 2 ? 28 : kMonthDays[m - 1];
      char forms[5][32];
      std::snprintf(forms[0], sizeof forms[0], "%d/%d", month, day);
      std::snprintf(forms[1], sizeof forms[1], "%02d/%02d/87", month, day);
      std::snprintf(forms[2], sizeof forms[2], "%02d-%02d-1987", month, day);
      std::snprintf(forms[3], sizeof forms[3], "%d-%d", month, day);
      std::snprintf(forms[4], sizeof forms[4], "%d/%d/2026", month, day);
      for (const char* form : forms) {
        SCOPED_TRACE(form);
        std::string why;
        const std::optional<DateInput> date = readDate(form, kRule, why);
        const DayNumber diary = dayNumberFromText(form);
        if (day <= kMonthDays[month - 1] && diary == before + day) {
          ASSERT_TRUE(date) << why;
          EXPECT_EQ(date->day, diary);
          ++taken;
        } else {
          EXPECT_FALSE(date);
          EXPECT_FALSE(why.empty());
        }
      }
    }
  }
  EXPECT_GT(taken, 3 * 366);  // the padded forms and m/d always agree
}

// A refused date says what each reading gives and the form that says it plainly.
TEST(LogDates, ARefusedDateShowsBothReadingsAndTheIsoForm) {
  const struct {
    const char* text;
    std::vector<std::string> said;
  } cases[] = {
      {"3/15/2026", {"March 5", "March 15", "2026-03-15"}},
      {"2/28/87", {"February 8", "February 28", "2026-02-28"}},
      {"3-5", {"February 23", "March 5", "2026-03-05"}},
      {"12/29", {"December 29", "2025-12-29"}},  // agrees: taken, last year's
      {"4/31", {"April has 30 days", "May 1"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    std::string why;
    const std::optional<DateInput> date = readDate(c.text, kRule, why);
    if (date) {
      EXPECT_EQ(isoText(*dateOfDay(date->day, kRule)), c.said.back());
      continue;
    }
    for (const std::string& part : c.said)
      EXPECT_NE(why.find(part), std::string::npos) << why;
  }
}

// Every day of the year prints as a date that reads back as that day, in the diary too.
TEST(LogDates, PrintedDatesNameTheirRecordAgain) {
  const YearRule pinned{2026, 358, 2024};
  for (int day = 1; day <= kDaysInYear; ++day) {
    const std::optional<CalendarDate> date = dateOfDay(static_cast<DayNumber>(day), pinned);
    ASSERT_TRUE(date);
    EXPECT_EQ(date->year, 2024);
    const std::string iso = isoText(*date);
    std::string why;
    const std::optional<DateInput> back = readDate(iso, pinned, why);
    ASSERT_TRUE(back) << iso << ": " << why;
    EXPECT_EQ(back->day, day) << iso;
    char diary[16];
    std::snprintf(diary, sizeof diary, "%02d-%02d-%04d", date->month, date->day, date->year);
    EXPECT_EQ(dayNumberFromText(diary), day) << diary;
  }
  EXPECT_EQ(isoText(*dateOfDay(60, pinned)), "2024-03-01");  // never February 29th
  EXPECT_FALSE(dateOfDay(366, pinned));
  EXPECT_FALSE(dateOfDay(0, pinned));
}

// Today comes through the calendar's date source, as the diary's does.
TEST(LogDates, TodayComesFromTheDateSource) {
  setDateSource([] { return LocalDate{2030, 3, 20}; });
  const YearRule rule = currentYearRule(std::nullopt);
  setDateSource(nullptr);
  EXPECT_EQ(rule.thisYear, 2030);
  EXPECT_EQ(rule.today, 79);
  EXPECT_EQ(currentYearRule(1999).yearOf(rule.today), 1999);
}

TEST(LogDates, YearRuleWrapsAfterToday) {
  const std::tuple<YearRule, int, int> cases[] = {
      {{2026, 358, std::nullopt}, 358, 2026}, {{2026, 358, std::nullopt}, 359, 2025},
      {{2026, 1, std::nullopt}, 1, 2026},     {{2026, 1, std::nullopt}, 2, 2025},
      {{2026, 60, std::nullopt}, 60, 2026},  // February 29th is day 60 too
      {{2026, 1, 1990}, 365, 1990},
  };
  for (const auto& [rule, day, year] : cases)
    EXPECT_EQ(rule.yearOf(static_cast<DayNumber>(day)), year) << day;
}

TEST(LogDates, YearOption) {
  EXPECT_EQ(readYear("2026"), 2026);
  EXPECT_EQ(readYear("1"), 1);
  for (const char* bad : {"", "0", "10000", "-1", "20x6", " 2026"})
    EXPECT_FALSE(readYear(bad)) << bad;
}

}  // namespace
}  // namespace pk::pklog
