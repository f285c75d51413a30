// The test kit's UTF-8 decoders, on which the checks of the program's glyphs rely: the strict one
// must refuse every malformed form a faulty encoder could send, the lenient one must keep going.
#include "tests/support/utf8.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>

namespace pk::test {
namespace {

TEST(Utf8Oracle, StrictDecodingTakesOneWellFormedCharacterOnly) {
  struct Case {
    std::string_view bytes;
    std::optional<char32_t> decoded;
  } cases[] = {
      {"A", U'A'},
      {"\xC3\xA9", U'\u00E9'},
      {"\xE2\x94\x80", U'\u2500'},
      {"\xF0\x9F\x98\x80", U'\U0001F600'},
      {"", std::nullopt},
      {"AB", std::nullopt},                // two characters
      {"\xC3", std::nullopt},              // cut short
      {"\xE2\x94", std::nullopt},          // cut short
      {"\xC0\x80", std::nullopt},          // overlong NUL
      {"\xE0\x80\xAF", std::nullopt},      // overlong "/"
      {"\xED\xA0\x80", std::nullopt},      // a surrogate
      {"\xF4\x90\x80\x80", std::nullopt},  // beyond U+10FFFF
      {"\x80", std::nullopt},              // a continuation byte alone
      {"\xE2\x28\xA1", std::nullopt},      // a continuation byte missing
      {"\xC3\xA9\x80", std::nullopt},      // a byte too many
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(std::string(c.bytes)));
    EXPECT_EQ(decodeOneUtf8(c.bytes), c.decoded);
  }
}

TEST(Utf8Oracle, LenientDecodingKeepsAStrayByteAndEncodingGoesBack) {
  EXPECT_EQ(decodeUtf8("a\xE2\x96\x88"
                       "b"),
            U"a\u2588b");
  EXPECT_EQ(decodeUtf8("a\xC3"), (std::u32string{U'a', char32_t{0xC3}}));
  EXPECT_EQ(decodeUtf8("\xC0\x80"), (std::u32string{char32_t{0xC0}, char32_t{0x80}}));
  const std::u32string text = U"A\u00E9\u2500\U0001F600";
  EXPECT_EQ(decodeUtf8(utf8(text)), text);
  EXPECT_EQ(utf8(text), "A\xC3\xA9\xE2\x94\x80\xF0\x9F\x98\x80");
}

}  // namespace
}  // namespace pk::test
