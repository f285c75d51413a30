// Measures: every text pklog takes stores what the diary stores for the same answer; the texts
// the diary would turn into another number than the one written are refused.
#include "pklog/basics/measure_text.hpp"

#include <gtest/gtest.h>

#include "rules/number_text.hpp"
#include "rules/run_time_error.hpp"

namespace pk::pklog {
namespace {

// The diary's answer: the number rule, then rounding (which fails on overflow).
std::optional<std::int16_t> diaryValue(std::string_view text) {
  try {
    return roundToInt16(numberFromText(text));
  } catch (const RunTimeError&) {
    return std::nullopt;
  }
}

TEST(MeasureText, TakenTextsStoreWhatTheDiaryStores) {
  const std::pair<const char*, int> cases[] = {
      {"0", 0},
      {"5", 5},
      {"-1", -1},
      {"+7", 7},
      {"32767", 32767},
      {"-32768", -32768},
      {"2.5", 2},
      {"3.5", 4},
      {"-2.5", -2},
      {"0.5", 0},
      {"1.5", 2},
      {".6", 1},
      {"6.", 6},
      {"1e2", 100},
      {"1.5E1", 15},
      {"2d1", 20},
      {"-32768.5", -32768},
      {"32766.5", 32766},
      {"&H1F", 31},
      {"&O17", 15},
      {"&B101", 5},
      {"&17", 15},
      {"&HFFFF", -1},
      {"&h8000", -32768},
      {" 42 ", 42},
      {"\t9", 9},
      {"007", 7},
      {"1e-2", 0},
  };
  for (const auto& [text, value] : cases) {
    SCOPED_TRACE(text);
    std::string why;
    const std::optional<std::int16_t> read = readMeasure(text, why);
    ASSERT_TRUE(read) << why;
    EXPECT_EQ(*read, value);
    EXPECT_EQ(read, diaryValue(text));
  }
}

TEST(MeasureText, RefusesWhatIsNotWhollyANumberInRange) {
  const std::pair<const char*, const char*> cases[] = {
      {"", "not a number"},
      {"abc", "not a number"},
      {"5 miles", "not a number"},  // the diary would take 5; an import must not guess
      {"1,5", "not a number"},
      {"5e", "not a number"},
      {"1.2.3", "not a number"},
      {"--1", "not a number"},
      {"&", "not a number"},
      {"&H", "not a number"},
      {"&8", "not a number"},
      {"&HG", "not a number"},
      {"0x10", "not a number"},
      {"32767.5", "outside -32768 to 32767"},  // rounds to 32768
      {"32768", "outside -32768 to 32767"},
      {"-32769", "outside -32768 to 32767"},
      {"1e5", "outside -32768 to 32767"},
      {"1e300", "outside -32768 to 32767"},
      // The diary reads these as 0: beyond its 18 digits, its exponents, its 16 bits.
      {"1234567890123456789", "beyond"},
      {"1e999", "beyond"},
      {"&H10000", "beyond"},
  };
  for (const auto& [text, reason] : cases) {
    SCOPED_TRACE(text);
    std::string why;
    EXPECT_FALSE(readMeasure(text, why));
    EXPECT_NE(why.find(reason), std::string::npos) << why;
  }
}

}  // namespace
}  // namespace pk::pklog
