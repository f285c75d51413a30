// One row of an import, whatever its format: the record it names, its year and the measures it
// gives, and what it makes of the record the log holds. The readers build rows; the commands
// judge and write them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include "calendar/day_number.hpp"
#include "log/day_record.hpp"

namespace pk::pklog {

struct ImportRow {
  std::size_t line;
  DayNumber day;
  // Only the measures the row gives: a column missing from the header or an empty field leaves
  // the log's value as it is.
  std::optional<std::int16_t> miles;
  std::optional<std::int16_t> time;
  std::optional<std::int16_t> feel;
  std::optional<std::int16_t> weight;
  // The year the row's date names, or the rule's for a diary form or a day number.
  int year = 0;
};

// The record after the row's measures are put into `current`.
DayRecord withRow(const DayRecord& current, const ImportRow& row);

// Whether the row would change a measure that already holds another value than 0.
bool conflictsWith(const DayRecord& current, const ImportRow& row);

}  // namespace pk::pklog
