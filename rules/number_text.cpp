// The number at the start of a text (decimal with point and exponent, or "&" and a base), where
// it ends, and rounding a real value to a 16-bit whole number.
#include "rules/number_text.hpp"

#include <cmath>
#include <cstdint>
#include <optional>

#include "rules/rule_sites.hpp"
#include "rules/run_time_error.hpp"

namespace pk {

namespace {

constexpr int kMaxMantissaDigits = 18;
constexpr int kMaxExponent = 324;
constexpr int kMaxPower = 306;

bool isDigit(char c) {
  return c >= '0' && c <= '9';
}

// 0 to 35 for 0-9 and A-Z in either case; nothing for any other character.
std::optional<int> digitValue(char c) {
  if (isDigit(c)) return c - '0';
  if (c >= 'A' && c <= 'Z') return c - 'A' + 10;
  if (c >= 'a' && c <= 'z') return c - 'a' + 10;
  return std::nullopt;
}

// The text after "&" from `pos`: an optional base letter, then digits of that base, read as a
// 16-bit pattern.
void scanBased(std::string_view text, std::size_t pos, ScannedNumber& number) {
  unsigned base = 8;
  if (pos < text.size()) {
    switch (text[pos]) {
      case 'H':
      case 'h':
        base = 16;
        ++pos;
        break;
      case 'O':
      case 'o':
      case 'Q':
      case 'q':
        ++pos;
        break;
      case 'B':
      case 'b':
        base = 2;
        ++pos;
        break;
      default:
        break;  // base 8, and this character is the first digit
    }
  }
  unsigned value = 0;
  bool anyDigit = false;
  bool beyond = false;
  for (; pos < text.size(); ++pos) {
    const std::optional<int> digit = digitValue(text[pos]);
    if (!digit || static_cast<unsigned>(*digit) >= base) break;
    if (!beyond) value = value * base + static_cast<unsigned>(*digit);
    if (value > 0xFFFF) beyond = true;
    anyDigit = true;
  }
  number.end = pos;
  if (!anyDigit) return;
  if (beyond) {
    number.form = NumberForm::kBeyondReach;
    return;
  }
  number.form = NumberForm::kNumber;
  number.value = static_cast<std::int16_t>(static_cast<std::uint16_t>(value));
}

Real powerOfTen(int power) {
  // Up to 10^18 the power is an exact integer; beyond, extended precision does the work.
  if (power <= kMaxMantissaDigits) {
    std::uint64_t p = 1;
    for (int i = 0; i < power; ++i)
      p *= 10;
    return static_cast<Real>(p);
  }
  return std::pow(10.0L, static_cast<Real>(power));
}

void scanDecimal(std::string_view text, std::size_t pos, ScannedNumber& number) {
  bool negative = false;
  if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) {
    negative = text[pos] == '-';
    ++pos;
  }
  std::uint64_t mantissa = 0;
  int digits = 0;
  int digitsAfterPoint = 0;
  bool afterPoint = false;
  bool nonZero = false;
  for (; pos < text.size(); ++pos) {
    const char c = text[pos];
    if (isDigit(c)) {
      nonZero = nonZero || c != '0';
      if (++digits <= kMaxMantissaDigits) {
        mantissa = mantissa * 10 + static_cast<std::uint64_t>(c - '0');
        if (afterPoint) ++digitsAfterPoint;
      }
    } else if (c == '.' && !afterPoint) {
      afterPoint = true;
    } else {
      break;
    }
  }
  number.end = pos;
  if (digits == 0) return;

  int exponent = 0;
  bool exponentBeyond = false;
  if (pos < text.size() &&
      (text[pos] == 'E' || text[pos] == 'e' || text[pos] == 'D' || text[pos] == 'd')) {
    ++pos;
    bool negativeExponent = false;
    if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) {
      negativeExponent = text[pos] == '-';
      ++pos;
    }
    number.end = pos;
    if (pos >= text.size() || !isDigit(text[pos])) {
      number.form = NumberForm::kBadExponent;
      return;
    }
    for (; pos < text.size() && isDigit(text[pos]); ++pos) {
      if (!exponentBeyond) exponent = exponent * 10 + (text[pos] - '0');
      if (exponent > kMaxExponent) exponentBeyond = true;
    }
    number.end = pos;
    if (negativeExponent) exponent = -exponent;
  }

  const int power = exponent - digitsAfterPoint;
  if (digits > kMaxMantissaDigits || exponentBeyond || power < -kMaxPower || power > kMaxPower) {
    // Zero whatever the limit: the digits say whether the text named another value.
    number.form = nonZero ? NumberForm::kBeyondReach : NumberForm::kNumber;
    return;
  }
  number.form = NumberForm::kNumber;
  Real value = static_cast<Real>(mantissa);
  value = power >= 0 ? value * powerOfTen(power) : value / powerOfTen(-power);
  number.value = negative ? -value : value;
}

}  // namespace

ScannedNumber scanNumber(std::string_view text) {
  ScannedNumber number;
  std::size_t pos = 0;
  while (pos < text.size() && (text[pos] == ' ' || text[pos] == '\t' || text[pos] == '\n'))
    ++pos;
  number.start = pos;
  number.end = pos;
  if (pos < text.size() && text[pos] == '&') {
    scanBased(text, pos + 1, number);
  } else {
    scanDecimal(text, pos, number);
  }
  return number;
}

Real numberFromText(std::string_view text) {
  return scanNumber(text).value;
}

std::int16_t roundToInt16(Real value) {
  if (!std::isfinite(value)) raiseRunTimeError(6, site::kRoundToInt16);
  // Nearest, an exact half to the even neighbour, whatever the floating-point rounding mode.
  Real whole = std::floor(value);
  const Real fraction = value - whole;
  if (fraction > 0.5L || (fraction == 0.5L && std::fmod(whole, 2.0L) != 0)) whole += 1;
  if (whole < -32768.0L || whole > 32767.0L) raiseRunTimeError(6, site::kRoundToInt16);
  return static_cast<std::int16_t>(whole);
}

}  // namespace pk
