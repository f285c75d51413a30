// The encoder and the two decoders.
#include "tests/support/utf8.hpp"

#include <cstddef>

namespace pk::test {

namespace {

// The length a lead byte announces; 0 for a byte that cannot lead.
std::size_t sequenceLength(unsigned char lead) {
  // C0 and C1 could only start overlong forms and F5 upwards only values beyond U+10FFFF, so they
  // count as unable to lead, as continuation bytes do.
  return lead < 0x80                    ? 1
         : lead >= 0xC2 && lead <= 0xDF ? 2
         : lead >= 0xE0 && lead <= 0xEF ? 3
         : lead >= 0xF0 && lead <= 0xF4 ? 4
                                        : 0;
}

}  // namespace

// The value is not checked: a surrogate is encoded as three bytes, which decodeOneUtf8 refuses.
// For U+00E9 the two-byte branch gives C3 A9.
void appendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

std::string utf8(std::u32string_view text) {
  std::string out;
  for (char32_t c : text)
    appendUtf8(out, c);
  return out;
}

std::optional<char32_t> decodeOneUtf8(std::string_view bytes) {
  if (bytes.empty()) return std::nullopt;
  const auto lead = static_cast<unsigned char>(bytes[0]);
  const std::size_t size = sequenceLength(lead);
  if (size == 0 || bytes.size() != size) return std::nullopt;
  // The shift leaves the lead's payload bits: 0x1F for two bytes, 0x0F for three, 0x07 for four.
  // One byte is taken whole, since 0x3F would lose a bit.
  char32_t c = size == 1 ? lead : lead & (0x7F >> size);
  for (std::size_t i = 1; i < size; ++i) {
    const auto next = static_cast<unsigned char>(bytes[i]);
    if ((next & 0xC0) != 0x80) return std::nullopt;
    c = (c << 6) | (next & 0x3F);
  }
  // Indexed by length, the least value that needs that many bytes: E0 80 80 decodes to 0, below
  // 0x800, and is refused as overlong.
  constexpr char32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
  if (c < kSmallest[size] || (c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF) return std::nullopt;
  return c;
}

std::u32string decodeUtf8(std::string_view text) {
  std::u32string out;
  std::size_t i = 0;
  while (i < text.size()) {
    const std::size_t size = sequenceLength(static_cast<unsigned char>(text[i]));
    // At the end of the text substr returns fewer bytes than announced, and the size check in
    // decodeOneUtf8 then refuses the cut sequence.
    const std::optional<char32_t> c =
        size == 0 ? std::nullopt : decodeOneUtf8(text.substr(i, size));
    if (!c) {
      out += static_cast<char32_t>(static_cast<unsigned char>(text[i]));
      // Only one byte is skipped, so a valid character right after a bad lead survives: E2 41
      // gives U+00E2, then A.
      ++i;
      continue;
    }
    out += *c;
    i += size;
  }
  return out;
}

}  // namespace pk::test
