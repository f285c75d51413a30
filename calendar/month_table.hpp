// The months: on the diary's calendar, whose February always has 28 days, and on the real one,
// whose leap years give it 29.
#pragma once

#include "calendar/day_number.hpp"

namespace pk {

// The days of the diary's year before the first day of `month` (1 to 12).
int daysBeforeMonth(int month);

bool isLeapYear(int year);
// The days of `month` (1 to 12) of `year` on the real calendar.
int daysInMonth(int year, int month);

struct MonthDay {
  int month;  // 1 to 12
  int day;    // 1 to 31
};
// Where day 1 to 365 falls on the diary's calendar.
MonthDay monthDayOf(DayNumber day);

}  // namespace pk
