// Today's local date as the dialogues offer it by default: mm-dd-yyyy.
#pragma once

#include <string>

namespace pk {

// A date of the real calendar; the one date type of both programs.
struct LocalDate {
  int year;
  int month;  // 1 to 12
  int day;    // 1 to 31
  friend auto operator<=>(const LocalDate&, const LocalDate&) = default;
};

// Where today's date comes from: the system clock, or a fixed date in tests.
using DateSource = LocalDate (*)();
LocalDate systemLocalDate();
void setDateSource(DateSource source);  // null restores the system clock

// Reads the local time zone's rules now, so that today's date read later (after the user's Enter)
// costs no file reads.
void prepareLocalDate();

// Today, from the date source.
LocalDate todayDate();

std::string todayText();

}  // namespace pk
