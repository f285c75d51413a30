// Each value read once, its fault told in the option's name and the text as given.
#include "pklog/cli/option_values.hpp"

#include "pklog/basics/measure_text.hpp"
#include "pklog/basics/pklog_error.hpp"

namespace pk::pklog {

// Turns option texts into values, with an empty text standing for an option not given and a bad
// one ending in usageError. dayFilterOf builds on dateOption, so a range's ends obey the same year
// rule as a single date. The callers count on usageError not returning: what follows it uses the
// value unchecked.
std::optional<DateInput> dateOption(const std::string& text, const std::string& option,
                                    const YearRule& rule) {
  if (text.empty()) return std::nullopt;
  std::string why;
  const std::optional<DateInput> date = readDate(text, rule, why);
  if (!date) usageError(option + " \"" + text + "\": " + why);
  return date;
}

std::optional<std::int16_t> measureOption(const std::string& text, const std::string& option) {
  if (text.empty()) return std::nullopt;
  std::string why;
  const std::optional<std::int16_t> value = readMeasure(text, why);
  if (!value) usageError(option + " \"" + text + "\": " + why);
  return value;
}

std::optional<char> separatorOption(const std::string& text) {
  if (text.empty()) return std::nullopt;
  // The comparison is with the whole text, so ",," is refused rather than cut to its first
  // character.
  if (text == "," || text == ";") return text[0];
  if (text == "tab" || text == "\t") return '\t';
  usageError("--separator \"" + text + "\": not , ; or tab");
}

ExportFormat formatOption(const std::string& text) {
  const std::optional<ExportFormat> named = exportFormatNamed(text);
  if (!named) usageError("--format \"" + text + "\": not csv, json or ndjson");
  return *named;
}

DayFilter dayFilterOf(bool all, const std::string& from, const std::string& to,
                      const YearRule& rule) {
  // The braces evaluate in order, so when both dates are wrong it is --from that is told.
  const DayFilter filter{all, dateOption(from, "--from", rule), dateOption(to, "--to", rule)};
  // Year first, then day: a December day of 2025 comes before a January day of 2026 though its day
  // number is larger. Equal dates pass and make a range of one day.
  if (filter.from && filter.to &&
      std::pair(filter.from->year, filter.from->day) > std::pair(filter.to->year, filter.to->day)) {
    usageError("--from \"" + from + "\" is after --to \"" + to +
               "\"; give the earlier date to --from");
  }
  return filter;
}

void checkAllYears(bool allYears, const YearRule& rule) {
  if (allYears && rule.pinnedYear) usageError("--all-years and --year: give one");
}

}  // namespace pk::pklog
