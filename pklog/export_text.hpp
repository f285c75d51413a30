// The days as CSV, JSON or ndjson, with the fields date, day, miles, time, feel and weight.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "pklog/log_days.hpp"

namespace pk::pklog {

enum class ExportFormat { kCsv, kJson, kNdjson };

std::optional<ExportFormat> exportFormatNamed(std::string_view name);

std::string exportText(const std::vector<LogDay>& days, ExportFormat format);

}  // namespace pk::pklog
