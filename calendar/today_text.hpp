// Today's local date as the dialogues offer it by default: mm-dd-yyyy.
#pragma once

#include <string>

namespace pk {

struct LocalDate {
  int year;
  int month;  // 1 to 12
  int day;    // 1 to 31
};

// Where today's date comes from: the system clock, or a fixed date in tests.
using DateSource = LocalDate (*)();
LocalDate systemLocalDate();
void setDateSource(DateSource source);  // null restores the system clock

std::string todayText();

}  // namespace pk
