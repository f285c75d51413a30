// The shape of a number is checked here; its value is the diary's, from the shared rules.
#include "pklog/measure_text.hpp"

#include <cmath>

#include "rules/number_text.hpp"
#include "rules/run_time_error.hpp"

namespace pk::pklog {

namespace {

// Turns the text of one measure into a 16-bit number, or into a reason for refusing it.
// readMeasure trims the blanks, picks the based or the decimal shape by a leading "&", and passes
// on to numberFromText only what has that shape. A result of 0 is then held against the digits of
// the text, and rounding to 16 bits comes last. namesNonZero looks at the first character unasked,
// so it must run after the shape check.
bool isDigit(char c) {
  return c >= '0' && c <= '9';
}

bool isBlank(char c) {
  return c == ' ' || c == '\t';
}

std::string_view trimmed(std::string_view text) {
  while (!text.empty() && isBlank(text.front()))
    text.remove_prefix(1);
  while (!text.empty() && isBlank(text.back()))
    text.remove_suffix(1);
  return text;
}

bool isDigitOfBase(char c, int base) {
  int value = -1;
  if (isDigit(c)) value = c - '0';
  if (c >= 'A' && c <= 'F') value = c - 'A' + 10;
  if (c >= 'a' && c <= 'f') value = c - 'a' + 10;
  return value >= 0 && value < base;
}

// The caller has seen the "&", so there is a character to remove. Without a letter the base stays
// 8: "&17" passes, "&18" does not, and "&H" alone fails for want of a digit.
bool isBasedNumber(std::string_view text) {
  text.remove_prefix(1);  // the "&"
  int base = 8;
  if (!text.empty()) {
    switch (text.front()) {
      case 'H':
      case 'h':
        base = 16;
        text.remove_prefix(1);
        break;
      case 'O':
      case 'o':
      case 'Q':
      case 'q':
        text.remove_prefix(1);
        break;
      case 'B':
      case 'b':
        base = 2;
        text.remove_prefix(1);
        break;
      default:
        break;
    }
  }
  if (text.empty()) return false;
  for (const char c : text)
    if (!isDigitOfBase(c, base)) return false;
  return true;
}

bool isDecimalNumber(std::string_view text) {
  std::size_t pos = 0;
  if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) ++pos;
  bool digits = false;
  bool point = false;
  for (; pos < text.size(); ++pos) {
    if (isDigit(text[pos])) {
      digits = true;
    } else if (text[pos] == '.' && !point) {
      point = true;
    } else {
      break;
    }
  }
  // One digit on either side of the point is enough: ".5" and "5." pass, "." and "+" do not.
  if (!digits) return false;
  if (pos < text.size() && std::string_view("EeDd").find(text[pos]) != std::string_view::npos) {
    ++pos;
    if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) ++pos;
    if (pos >= text.size() || !isDigit(text[pos])) return false;
    while (pos < text.size() && isDigit(text[pos]))
      ++pos;
  }
  return pos == text.size();
}

// The diary reads 0 for a number beyond its reach (more than 18 digits, a huge exponent, a based
// number above 16 bits) though the text names another value.
bool namesNonZero(std::string_view text) {
  // Index 1 holds either the base letter or, in a number like "&10", the first octal digit, so the
  // loop starts at 2 and the return looks at index 1 apart.
  if (text.front() == '&') {
    for (std::size_t i = 2; i < text.size(); ++i)
      if (text[i] != '0') return true;
    return text.size() > 1 && text[1] != '0' && isDigit(text[1]);
  }
  for (const char c : text) {
    // Digits of the exponent don't count: "0E5" really is 0.
    if (c == 'E' || c == 'e' || c == 'D' || c == 'd') break;
    if (c >= '1' && c <= '9') return true;
  }
  return false;
}

}  // namespace

std::optional<std::int16_t> readMeasure(std::string_view text, std::string& why) {
  const std::string_view number = trimmed(text);
  const bool based = !number.empty() && number.front() == '&';
  if (number.empty() || !(based ? isBasedNumber(number) : isDecimalNumber(number))) {
    why = "not a number";
    return std::nullopt;
  }
  const Real value = numberFromText(number);
  if (value == 0 && namesNonZero(number)) {
    why = "beyond the numbers the diary reads (it would store 0)";
    return std::nullopt;
  }
  try {
    return roundToInt16(value);
  } catch (const RunTimeError&) {
    why = "outside -32768 to 32767";
    return std::nullopt;
  }
}

}  // namespace pk::pklog
