// Date text to a day number: a month part, a day part and the days before the month, each
// piece read with the shared number rule.
#include "calendar/day_number.hpp"

#include <algorithm>

#include "calendar/month_table.hpp"
#include "rules/number_text.hpp"

namespace pk {

namespace {

// Pieces are at most two characters, so the number lies between -9 and 99 and never overflows.
int pieceNumber(std::string_view piece) {
  return roundToInt16(numberFromText(piece));
}

// The last `count` characters, or the whole text when it is shorter.
std::string_view lastCharacters(std::string_view text, std::size_t count) {
  return text.substr(text.size() - std::min(count, text.size()));
}

}  // namespace

DayNumber dayNumberFromText(std::string_view text) {
  // "1/" is month 1; "12" and "3-" are read whole ("3-" gives 3).
  const std::string_view monthPart = text.substr(0, 2);
  const int month = (!monthPart.empty() && monthPart.back() == '/')
                        ? pieceNumber(monthPart.substr(0, 1))
                        : pieceNumber(monthPart);
  const int daysBefore = (month >= 1 && month <= 12) ? daysBeforeMonth(month) : 0;

  // Longer texts carry the day at positions 4 and 5 (mm/dd/yy, mm-dd-yyyy); shorter ones end with
  // it. "/5" is day 5; "15" and "5/" are read whole.
  const std::string_view dayPart = text.size() > 5 ? text.substr(3, 2) : lastCharacters(text, 2);
  const int day = (!dayPart.empty() && dayPart.front() == '/')
                      ? pieceNumber(lastCharacters(dayPart, 1))
                      : pieceNumber(dayPart);

  return static_cast<DayNumber>(day + daysBefore);
}

}  // namespace pk
