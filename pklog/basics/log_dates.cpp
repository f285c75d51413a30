// Date text to records and records to dates, with every conversion between the two made by the
// diary's own calendar, so that pklog and the diary always name the same record.
#include "pklog/basics/log_dates.hpp"

#include <cstdio>
#include <vector>

#include "calendar/month_table.hpp"
#include "calendar/today_text.hpp"

namespace pk::pklog {

namespace {

bool isDigit(char c) {
  return c >= '0' && c <= '9';
}

bool allDigits(std::string_view text) {
  if (text.empty()) return false;
  for (const char c : text)
    if (!isDigit(c)) return false;
  return true;
}

int digitsValue(std::string_view digits) {
  int value = 0;
  for (const char c : digits)
    value = value * 10 + (c - '0');
  return value;
}

constexpr const char* kMonthNames[] = {"January",   "February", "March",    "April",
                                       "May",       "June",     "July",     "August",
                                       "September", "October",  "November", "December"};

std::string spokenDate(MonthDay date) {
  return std::string(kMonthNames[date.month - 1]) + " " + std::to_string(date.day);
}

// The diary's text for a date, mm-dd-yyyy, as it offers today's date.
std::string diaryText(int month, int day, int year) {
  char text[32];
  std::snprintf(text, sizeof text, "%02d-%02d-%04d", month, day, year);
  return text;
}

// The parts of a text split at one kind of separator, '/' or '-'.
std::optional<std::vector<std::string_view>> splitParts(std::string_view text, char separator) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  for (;;) {
    const std::size_t end = text.find(separator, start);
    parts.push_back(text.substr(start, end == std::string_view::npos ? end : end - start));
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  for (const std::string_view part : parts)
    if (!allDigits(part)) return std::nullopt;
  return parts;
}

std::optional<DateInput> readIsoDate(std::string_view text, std::string& why) {
  const int year = digitsValue(text.substr(0, 4));
  const int month = digitsValue(text.substr(5, 2));
  const int day = digitsValue(text.substr(8, 2));
  if (year < 1 || month < 1 || month > 12 || day < 1 || day > daysInMonth(year, month)) {
    why = "not a date of the calendar";
    return std::nullopt;
  }
  // The diary's calendar counted straight, with no text built for every row of an import: its
  // February has 28 days, so February 29th gives March 1st's record, as in the diary.
  return DateInput{static_cast<DayNumber>(daysBeforeMonth(month) + day), year};
}

std::optional<DateInput> readDiaryDate(std::string_view text, const YearRule& rule,
                                       std::string& why) {
  const char separator = text.find('/') != std::string_view::npos ? '/' : '-';
  const auto parts = splitParts(text, separator);
  const bool shaped = parts && (parts->size() == 2 || parts->size() == 3) &&
                      (*parts)[0].size() <= 2 && (*parts)[1].size() <= 2 &&
                      (parts->size() == 2 || (*parts)[2].size() == 2 || (*parts)[2].size() == 4);
  if (!shaped) {
    why = "not a date: use YYYY-MM-DD, m/d, mm/dd/yy or mm-dd-yyyy";
    return std::nullopt;
  }
  const int month = digitsValue((*parts)[0]);
  const int day = digitsValue((*parts)[1]);
  if (month < 1 || month > 12 || day < 1 || day > 31) {
    why = "not a date: the month must be 1 to 12 and the day 1 to 31";
    return std::nullopt;
  }
  // The diary reads by character position, a spreadsheet as month/day/year; where the two part,
  // a guess either way files a run under the wrong day without a word.
  const DayNumber number = dayNumberFromText(text);
  if (number < 1 || number > kLastDateDay) {
    why = "the diary reads it as day " + std::to_string(number) + ", which no record holds";
    return std::nullopt;
  }
  const int monthLength = month == 2 ? 29 : daysInMonth(1, month);
  if (day > monthLength) {
    why = "not a date: " + std::string(kMonthNames[month - 1]) + " has " +
          std::to_string(monthLength) + " days";
    if (number >= 1 && number <= kDaysInYear)
      why += " (the diary would read it as " + spokenDate(monthDayOf(number)) + ")";
    return std::nullopt;
  }
  // February 29th comes to March 1st's record this way too, as in the diary.
  const auto calendarNumber = static_cast<DayNumber>(daysBeforeMonth(month) + day);
  if (number != calendarNumber) {
    const int year = parts->size() == 3 && (*parts)[2].size() == 4 ? digitsValue((*parts)[2])
                                                                   : rule.yearOf(calendarNumber);
    why = "read by position, as the diary reads it, this is ";
    why += number >= 1 && number <= kDaysInYear ? spokenDate(monthDayOf(number))
                                                : "record " + std::to_string(number);
    why += "; as month/day/year it is " + spokenDate(MonthDay{month, day}) + ": give it as " +
           isoText(CalendarDate{year, month, day});
    return std::nullopt;
  }
  return DateInput{number, rule.yearOf(number)};
}

}  // namespace

int YearRule::yearOf(DayNumber day) const {
  if (pinnedYear) return *pinnedYear;
  return day <= today ? thisYear : thisYear - 1;
}

YearRule currentYearRule(std::optional<int> pinnedYear) {
  const LocalDate now = todayDate();
  return YearRule{now.year, dayNumberFromText(diaryText(now.month, now.day, now.year)), pinnedYear};
}

std::optional<DateInput> readDate(std::string_view text, const YearRule& rule, std::string& why) {
  const bool iso = text.size() == 10 && text[4] == '-' && text[7] == '-' &&
                   allDigits(text.substr(0, 4)) && allDigits(text.substr(5, 2)) &&
                   allDigits(text.substr(8, 2));
  return iso ? readIsoDate(text, why) : readDiaryDate(text, rule, why);
}

std::optional<CalendarDate> dateOfDay(DayNumber day, const YearRule& rule) {
  if (day < 1 || day > kDaysInYear) return std::nullopt;
  const MonthDay date = monthDayOf(day);
  return CalendarDate{rule.yearOf(day), date.month, date.day};
}

std::string isoText(const CalendarDate& date) {
  char text[32];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d", date.year, date.month, date.day);
  return text;
}

std::optional<int> readYear(std::string_view text) {
  if (!allDigits(text) || text.size() > 4) return std::nullopt;
  const int year = digitsValue(text);
  if (year < 1) return std::nullopt;
  return year;
}

}  // namespace pk::pklog
