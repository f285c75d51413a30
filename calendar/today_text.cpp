// Today's local date as mm-dd-yyyy, from the system clock or from the date source a test set.
#include "calendar/today_text.hpp"

#include <cstdio>
#include <ctime>

namespace pk {

namespace {

DateSource dateSource = systemLocalDate;

}  // namespace

LocalDate systemLocalDate() {
  const std::time_t now = std::time(nullptr);
  // localtime_r need not read the time zone by itself; tzset also picks up a changed TZ.
  tzset();
  std::tm local{};
  if (localtime_r(&now, &local) == nullptr) {
    // Only a clock beyond the years an int can hold gets here; the epoch is as good as any date.
    return LocalDate{1970, 1, 1};
  }
  return LocalDate{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday};
}

void prepareLocalDate() {
  tzset();
}

void setDateSource(DateSource source) {
  dateSource = source != nullptr ? source : systemLocalDate;
}

LocalDate todayDate() {
  return dateSource();
}

std::string todayText() {
  const LocalDate date = todayDate();
  // Room for any int values, so that the format can never be cut short.
  char text[48];
  std::snprintf(text, sizeof text, "%02d-%02d-%04d", date.month, date.day, date.year);
  return text;
}

}  // namespace pk
