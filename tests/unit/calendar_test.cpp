// Date text to day number: the worked forms and the unusual texts at the edges of the rules.
#include <gtest/gtest.h>

#include <string_view>

#include "calendar/day_number.hpp"

namespace pk {
namespace {

struct DateCase {
  std::string_view text;
  int day;
};

constexpr DateCase kDateCases[] = {
    // Month/day with one or two digits each.
    {"1/5", 5},
    {"1/15", 15},
    {"2/1", 32},
    {"02/28", 59},
    {"3/1", 60},
    {"2/29", 60},  // February has 28 days: the 29th is 1 March
    {"12/5", 339},
    {"12/31", 365},
    // Today's date as the dialogues supply it.
    {"03-15-1987", 74},
    {"01-01-1988", 1},
    {"02-29-1988", 60},
    {"12-31-1988", 365},
    // Longer forms: the day always at positions 4 and 5.
    {"12/31/87", 365},
    {"12/5/87", 339},
    {"2/28/87", 39},
    {"1/5/87", 8},
    // Hyphens: a hyphen before a one-digit day is a minus sign.
    {"3-15", 74},
    {"3-5", 54},
    // A blank after the day leaves only its second digit; a blank before it is skipped.
    {"3/15 ", 64},
    {"3/ 5", 64},
    {"4/31", 121},
    // Months outside 1 to 12 count like January.
    {"13/1", 1},
    {"0/10", 10},
    {"-1/5", 5},
    {"/5", 5},
    // The extremes of the result, and the pieces that give 0.
    {"12/99", 433},
    {"1/-9", -9},
    {"1/0", 0},
    {"", 0},
    {"5", 125},
    {"12/.6", 335},
    {"12/.5", 334},  // a tenth of 5 is an exact half and goes to 0
    {"1/5e", 0},     // "5e" is an exponent without digits
    {"1/&7", 7},
};

TEST(CalendarTest, DayNumberFromText) {
  for (const DateCase& c : kDateCases) {
    SCOPED_TRACE(testing::Message() << "text \"" << c.text << "\"");
    EXPECT_EQ(dayNumberFromText(c.text), c.day);
  }
}

}  // namespace
}  // namespace pk
