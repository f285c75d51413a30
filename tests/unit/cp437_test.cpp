// Tests of the code page 437 glyph table and its way back from Unicode.
#include "terminal/cp437.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "tests/support/utf8.hpp"

namespace pk {
namespace {

// The renderer relies on the table being there at compile time.
static_assert(cp437Utf8(196) == "\u2500");
static_assert(cp437Utf8('A') == "A");

TEST(Cp437Test, GlyphsTheProgramDraws) {
  const struct {
    std::uint8_t code;
    std::string_view utf8;
  } kGlyphs[] = {
      {24, "\u2191"},
      {25, "\u2193"},
      {192, "\u2514"},
      {194, "\u252C"},
      {195, "\u251C"},
      {196, "\u2500"},
      {219, "\u2588"},
      // And a few that show the table is the PC's, end to end.
      {1, "\u263A"},
      {13, "\u266A"},
      {27, "\u2190"},
      {31, "\u25BC"},
      {127, "\u2302"},
      {128, "\u00C7"},
      {130, "\u00E9"},
      {158, "\u20A7"},
      {224, "\u03B1"},
      {249, "\u2219"},
      {250, "\u00B7"},
      {255, "\u00A0"},
  };
  for (const auto& g : kGlyphs) {
    EXPECT_EQ(cp437Utf8(g.code), g.utf8) << "code " << int{g.code};
  }
}

TEST(Cp437Test, PrintableAsciiIsItself) {
  for (int code = 32; code <= 126; ++code) {
    EXPECT_EQ(cp437Utf8(static_cast<std::uint8_t>(code)), std::string(1, static_cast<char>(code)));
  }
}

TEST(Cp437Test, EveryCodeIsOneDistinctPrintableCodePoint) {
  std::set<long> seen;
  for (int code = 0; code < 256; ++code) {
    SCOPED_TRACE(code);
    const std::string_view utf8 = cp437Utf8(static_cast<std::uint8_t>(code));
    for (char b : utf8) {
      const auto byte = static_cast<unsigned char>(b);
      EXPECT_TRUE(byte >= 0x20 && byte != 0x7F) << "control byte " << int{byte};
    }
    const std::optional<char32_t> decoded = test::decodeOneUtf8(utf8);
    ASSERT_TRUE(decoded) << "not one well-formed UTF-8 character";
    const long cp = static_cast<long>(*decoded);
    EXPECT_FALSE(cp >= 0x80 && cp <= 0x9F) << "C1 control";
    EXPECT_EQ(static_cast<long>(cp437CodePoint(static_cast<std::uint8_t>(code))), cp);
    seen.insert(cp);
  }
  EXPECT_EQ(seen.size(), 256u);
  EXPECT_NE(cp437Utf8(0), cp437Utf8(' '));  // code 0 is a blank of its own
}

TEST(Cp437Test, CodePointLeadsBackToItsCode) {
  for (int code = 0; code < 256; ++code) {
    const auto c = static_cast<std::uint8_t>(code);
    EXPECT_EQ(cp437FromCodePoint(cp437CodePoint(c)), c);
  }
  EXPECT_EQ(cp437FromCodePoint(U'\u00E9'), 130);
  EXPECT_EQ(cp437FromCodePoint(U'\u20AC'), std::nullopt);  // the euro sign came later
  EXPECT_EQ(cp437FromCodePoint(U'\U0001F600'), std::nullopt);
}

}  // namespace
}  // namespace pk
