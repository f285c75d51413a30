// The three weeks a chart shows: the 21 window positions, the day each stands for, and the wrap of
// days before January 1st onto the end of the year.
#pragma once

#include "calendar/day_number.hpp"

namespace pk {

inline constexpr int kWindowLength = 21;

// The end days that date text can give.
inline constexpr int kLowestEndDay = kFirstDateDay;
inline constexpr int kHighestEndDay = kLastDateDay;

// The day at window position 0 (oldest) to 20 (the end day itself), before any wrap.
constexpr int windowDay(DayNumber end, int position) {
  return end - (kWindowLength - 1) + position;
}

// The log keeps no year, so a day of 0 or less stands for that day of the year before: the record
// read, the table entry, the column and the day label all use this.
constexpr DayNumber effectiveDay(int day) {
  return static_cast<DayNumber>(day >= 1 ? day : day + kDaysInYear);
}

// The screen column of window position k: 13, 16, ..., 73.
constexpr int windowColumn(int position) {
  return 13 + 3 * position;
}

// effectiveDay of windowDay, for an end day that date text can give.
DayNumber windowEffectiveDay(DayNumber end, int position);

}  // namespace pk
