// A measure is a text that the shared number scanner reads whole; its value is the diary's.
#include "pklog/basics/measure_text.hpp"

#include "rules/number_text.hpp"
#include "rules/run_time_error.hpp"

namespace pk::pklog {

namespace {

// Reads a measure in three steps: blanks are trimmed off both ends, scanNumber scans what is left,
// and roundToInt16 makes the 16-bit value. Each refusal returns nothing and puts its reason in
// why, which stays untouched on success.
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

}  // namespace

std::optional<std::int16_t> readMeasure(std::string_view text, std::string& why) {
  const std::string_view number = trimmed(text);
  const ScannedNumber scanned = scanNumber(number);
  // The scan has to cover the whole text: if it ends at 2 in "12x", whose size is 3, the text is
  // refused rather than read as 12.
  const bool whole = !number.empty() && scanned.start == 0 && scanned.end == number.size();
  if (!whole || scanned.form == NumberForm::kNone || scanned.form == NumberForm::kBadExponent) {
    why = "not a number";
    return std::nullopt;
  }
  if (scanned.form == NumberForm::kBeyondReach) {
    why = "beyond the numbers the diary reads (it would store 0)";
    return std::nullopt;
  }
  try {
    return roundToInt16(scanned.value);
  } catch (const RunTimeError&) {
    why = "outside -32768 to 32767";
    return std::nullopt;
  }
}

}  // namespace pk::pklog
