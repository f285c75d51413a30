// UTF-8 for the tests, written once: code points to bytes, and bytes back, strictly (to check what
// the program sends) or leniently (to search a screen for text a test wrote).
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace pk::test {

void appendUtf8(std::string& out, char32_t c);
std::string utf8(std::u32string_view text);

// The one character that fills the whole view, refusing overlong forms, surrogates and anything
// beyond U+10FFFF; none when the bytes are not exactly one such character.
std::optional<char32_t> decodeOneUtf8(std::string_view bytes);

// Every character of the text; a byte that does not start a valid sequence stands for itself.
std::u32string decodeUtf8(std::string_view text);

}  // namespace pk::test
