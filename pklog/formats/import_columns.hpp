// What an import knows of a row, whatever its format: the columns pklog reads, a row's texts for
// them, and the table of days the rows fold into, each row checked field by field and against
// the rows before it, since two rows must never name the same record.
#pragma once

#include <array>
#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "pklog/basics/log_dates.hpp"
#include "pklog/formats/import_row.hpp"

namespace pk::pklog {

enum Column { kDate, kDay, kMiles, kTime, kFeel, kWeight, kColumnCount };
inline constexpr std::string_view kColumnNames[] = {"date", "day",  "miles",
                                                    "time", "feel", "weight"};

// The column a header or a key names, told apart from case and surrounding blanks.
std::optional<Column> columnNamed(std::string_view name);

// The text with blanks and tabs around it taken off.
std::string_view trimmed(std::string_view text);

// The text in quotes for a message: cut after 40 bytes, unprintable bytes escaped.
std::string quoted(std::string_view text);

// The texts of one row for the known columns; none where the row gives nothing.
struct RowFields {
  std::size_t line = 0;
  std::array<std::optional<std::string>, kColumnCount> text;
  std::array<bool, kColumnCount> cut{};  // longer than any date or number, `text` its start
};

class RowTable {
 public:
  // Errors name `name`; with `decimalComma`, a measure may be written 152,5.
  RowTable(const std::string& name, const YearRule& rule, bool decimalComma)
      : name_(name), rule_(rule), decimalComma_(decimalComma) {}

  // The row checked and added, or a PklogError at its line.
  void add(const RowFields& fields);

  std::vector<ImportRow> rows() && { return std::move(rows_); }

 private:
  const std::string& name_;
  const YearRule& rule_;
  bool decimalComma_;
  std::vector<ImportRow> rows_;
  // The line that named each day, by year and record: the same record of two years is two days.
  std::map<std::pair<int, DayNumber>, std::size_t> lineOfDay_;
};

}  // namespace pk::pklog
