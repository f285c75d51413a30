// The values the subcommands' options share, read by pklog's own rules so that the same text
// means the same thing in every command and in an import; a value that is wrong is a usage error
// that names the option.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "pklog/basics/log_dates.hpp"
#include "pklog/days/log_days.hpp"
#include "pklog/formats/export_text.hpp"

namespace pk::pklog {

// None for an empty text (the option not given).
std::optional<DateInput> dateOption(const std::string& text, const std::string& option,
                                    const YearRule& rule);
std::optional<std::int16_t> measureOption(const std::string& text, const std::string& option);

// --separator's value: a comma, a semicolon, or a tab (typed as "tab" or as the character).
std::optional<char> separatorOption(const std::string& text);

// --format's value: csv, json or ndjson.
ExportFormat formatOption(const std::string& text);

// --from and --to, the earlier first.
DayFilter dayFilterOf(bool all, const std::string& from, const std::string& to,
                      const YearRule& rule);

// --all-years, which the year --year pins would contradict.
void checkAllYears(bool allYears, const YearRule& rule);

}  // namespace pk::pklog
