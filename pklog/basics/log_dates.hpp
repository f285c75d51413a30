// Dates for the log, which keeps no year: the date text pklog takes (ISO and the diary's own
// forms, turned into day numbers by the diary's calendar) and the dates it prints, with the year
// each day is given.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "calendar/day_number.hpp"
#include "calendar/today_text.hpp"
#include "log/record_format.hpp"

namespace pk::pklog {

// Records 1 to 365 are days of the year (kDaysInYear); 366 to 433 (kLastDateDay) are what the
// odd date texts reach. A date is the calendar's own.
using CalendarDate = LocalDate;

// Which year a day of the log belongs to: up to today's day this year, later days last year (as
// the charts wrap), unless a year is pinned.
struct YearRule {
  int thisYear;
  DayNumber today;
  std::optional<int> pinnedYear;

  int yearOf(DayNumber day) const;
};

// Today from the calendar's date source, with the year pinned when one is given.
YearRule currentYearRule(std::optional<int> pinnedYear);

// A date that pklog read: the record it names and the year it was read with.
struct DateInput {
  DayNumber day;
  int year;
};

// YYYY-MM-DD (a real date of years 1 to 9999), or the diary's forms m/d, m/d/yy, mm/dd/yyyy,
// mm-dd-yyyy and the like (month 1 to 12 and day 1 to 31 as written), both through the
// diary's calendar; the year of a diary form comes from the rule, as the diary reads none.
// Nothing when the text is none of these, or reaches no record from 1 to 433; `why` then says
// what is wrong.
std::optional<DateInput> readDate(std::string_view text, const YearRule& rule, std::string& why);

// The date of record 1 to 365 in the year the rule gives it; nothing for other records.
std::optional<CalendarDate> dateOfDay(DayNumber day, const YearRule& rule);

std::string isoText(const CalendarDate& date);  // YYYY-MM-DD

// A year option's text: 1 to 9999.
std::optional<int> readYear(std::string_view text);

}  // namespace pk::pklog
