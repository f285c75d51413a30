// One table of month lengths; the diary's days before each month are summed from it.
#include "calendar/month_table.hpp"

#include <array>

namespace pk {

namespace {

constexpr std::array<int, 12> kDaysInMonth{31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};

// Entry m holds the days before month m + 1: entry 2 is 31 + 28 = 59, for March, and entry 12 is
// the whole year.
constexpr std::array<int, 13> kDaysBeforeMonth = [] {
  std::array<int, 13> before{};
  for (std::size_t month = 1; month < before.size(); ++month)
    before[month] = before[month - 1] + kDaysInMonth[month - 1];
  return before;
}();
static_assert(kDaysBeforeMonth[12] == kDaysInYear);

}  // namespace

int daysBeforeMonth(int month) {
  return kDaysBeforeMonth[static_cast<std::size_t>(month - 1)];
}

bool isLeapYear(int year) {
  return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

int daysInMonth(int year, int month) {
  return month == 2 && isLeapYear(year) ? 29 : kDaysInMonth[static_cast<std::size_t>(month - 1)];
}

MonthDay monthDayOf(DayNumber day) {
  int month = 12;
  // Walks back from December to the first month with fewer days before it than `day`. The test is
  // >= so that a month keeps its last day: 59 gives February 28, 60 gives March 1.
  while (month > 1 && kDaysBeforeMonth[static_cast<std::size_t>(month - 1)] >= day)
    --month;
  return MonthDay{month, day - kDaysBeforeMonth[static_cast<std::size_t>(month - 1)]};
}

}  // namespace pk
