// The days as CSV (comma, semicolon or tab between fields), JSON or ndjson, with the fields date,
// day, miles, time, feel and weight.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "pklog/days/log_days.hpp"

namespace pk::pklog {

enum class ExportFormat { kCsv, kJson, kNdjson };

std::optional<ExportFormat> exportFormatNamed(std::string_view name);

// How the days are written: the format, the CSV's separator, and whether a measure that reads 0
// is written as unrecorded (an empty field, null in JSON) rather than as 0.
struct ExportStyle {
  ExportFormat format = ExportFormat::kCsv;
  char separator = ',';
  bool emptyZeros = false;
};

std::string exportText(const std::vector<LogDay>& days, const ExportStyle& style);

}  // namespace pk::pklog
