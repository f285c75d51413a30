// The number rules: decimal and based forms, their limits, and rounding to even with error 6.
#include "rules/number_text.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "rules/run_time_error.hpp"
#include "tests/support/raised.hpp"

namespace pk {
namespace {

// Each text goes through both steps, reading and then rounding. Reading stops at the first
// character that does not fit, so 12abc gives 12 and &b102 gives binary 10, which is 2. Text with
// no number gives 0 rather than an error. Based forms are taken as 16 bits: &HFFFF is -1, and
// &H10000, one bit too long, is 0.
TEST(NumberTextTest, AnswersAsWholeNumbers) {
  struct Case {
    const char* text;
    int value;
  } cases[] = {
      {"12abc", 12},
      {"1 2", 1},
      {"1,000", 1},
      {"abc", 0},
      {"-", 0},
      {".", 0},
      {"- 5", 0},
      {"+5", 5},
      {"-5", -5},
      {".5", 0},
      {"1.5", 2},
      {"2.5", 2},
      {"3.5", 4},
      {"-2.5", -2},
      {"1.5E1", 15},
      {"2D2", 200},
      {"2d2", 200},
      {"5E", 0},
      {"5E+", 0},
      {"5e-1", 0},
      {"15e-1", 2},
      {"  \t\n7", 7},
      {"&H1F", 31},
      {"&h1f", 31},
      {"&17", 15},
      {"&O17", 15},
      {"&Q17", 15},
      {"&B101", 5},
      {"&HFFFF", -1},
      {"&H8000", -32768},
      {"&H10000", 0},
      {"&8", 0},
      {"-&H10", 0},
      {"&", 0},
      {"&H", 0},
      {"&b102", 2},
      {"32767", 32767},
      {"-32768", -32768},
      {"-32768.5", -32768},
      {"1.2.3", 1},
      {"", 0},
      {"000000000000000001", 1},   // 18 digits
      {"0000000000000000001", 0},  // 19 digits, leading zeros included
      {"1E400", 0},
      {"1E-400", 0},
      {"1E307", 0},
      {"1E0", 1},
      {"1234567890.12345678E-9", 1},  // 18 digits, power -17
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(roundToInt16(numberFromText(c.text)), c.value);
  }
}

// Values are compared exactly, as long double. 123456789012345678 needs more than the 53 bits of a
// double, so a detour through double would show where long double is wider.
TEST(NumberTextTest, RealValues) {
  EXPECT_EQ(numberFromText("1.5"), 1.5L);
  EXPECT_EQ(numberFromText("-0.25"), -0.25L);
  EXPECT_EQ(numberFromText("123456789012345678"), 123456789012345678.0L);  // exact
  EXPECT_EQ(numberFromText("1E18"), 1e18L);
  EXPECT_EQ(numberFromText("12E300"), 12 * std::pow(10.0L, 300));
}

// The limit applies after rounding: 32767.5 goes to the even 32768 and is refused, whereas
// -32768.5 goes to -32768 and is accepted above.
TEST(NumberTextTest, RoundingOutsideSixteenBitsIsError6) {
  for (const char* text : {"32767.5", "40000", "1E5", "-32768.6", "-1E5"}) {
    SCOPED_TRACE(text);
    EXPECT_EQ(test::raisedBy([text] { roundToInt16(numberFromText(text)); }).first, 6);
  }
}

// Values just beside a half go to the nearer side, and -32767.5 still fits because its even
// neighbour is the lowest 16-bit value.
TEST(NumberTextTest, HalvesGoToTheEvenNeighbour) {
  const struct {
    Real value;
    int rounded;
  } cases[] = {{0.5L, 0},       {1.5L, 2},       {2.5L, 2},         {-0.5L, 0},         {-1.5L, -2},
               {2.5000001L, 3}, {2.4999999L, 2}, {32766.5L, 32766}, {-32767.5L, -32768}};
  for (const auto& c : cases) {
    EXPECT_EQ(roundToInt16(c.value), c.rounded) << static_cast<double>(c.value);
  }
}

}  // namespace
}  // namespace pk
