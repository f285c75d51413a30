// A decimal number as the activity formats write it ("1609.34399414", "-79.09"), the whole text
// and nothing else.
#pragma once

#include <charconv>
#include <cmath>
#include <optional>
#include <string_view>

#include "pklog/formats/import_columns.hpp"

namespace pk::pklog {

inline std::optional<double> decimalNumber(std::string_view text) {
  text = trimmed(text);
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  double value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || error != std::errc() || end != text.data() + text.size() ||
      !std::isfinite(value)) {
    return std::nullopt;
  }
  return value;
}

}  // namespace pk::pklog
