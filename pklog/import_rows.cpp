// The header names the columns; each row is checked field by field and against the rows before
// it, since two rows must never name the same record.
#include "pklog/import_rows.hpp"

#include <array>
#include <cstdio>
#include <map>

#include "pklog/csv_reader.hpp"
#include "pklog/measure_text.hpp"
#include "pklog/pklog_error.hpp"

namespace pk::pklog {

namespace {

constexpr std::string_view kColumns[] = {"date", "day", "miles", "time", "feel", "weight"};
enum Column { kDate, kDay, kMiles, kTime, kFeel, kWeight, kColumnCount };

std::string_view trimmed(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
    text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
    text.remove_suffix(1);
  return text;
}

// Where each known column stands in the row; unknown columns are passed over.
using ColumnIndexes = std::array<std::optional<std::size_t>, kColumnCount>;

ColumnIndexes readHeader(const CsvRecord& header, const std::string& where) {
  ColumnIndexes indexes;
  for (std::size_t i = 0; i < header.fields.size(); ++i) {
    const std::string_view name = trimmed(header.fields[i]);
    for (int c = 0; c < kColumnCount; ++c) {
      if (name != kColumns[c]) continue;
      if (indexes[c]) dataError(where + ": the column \"" + std::string(name) + "\" comes twice");
      indexes[c] = i;
    }
  }
  if (!indexes[kDate]) {
    dataError(where + ": the header names no \"date\" column (date,day,miles,time,feel,weight)");
  }
  return indexes;
}

// A record number from the day column: 1 to 32767, digits only.
std::optional<DayNumber> readDayNumber(std::string_view text) {
  if (text.empty() || text.size() > 5) return std::nullopt;
  int value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
  }
  if (value < 1 || value > kLastRecord) return std::nullopt;
  return static_cast<DayNumber>(value);
}

std::string quoted(std::string_view text) {
  // Long or unprintable field text is cut and shown with escapes, so that the message stays
  // one readable line.
  std::string shown;
  for (const char c : text.substr(0, 40)) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7F || c == '"' || c == '\\') {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\x%02X", byte);
      shown += escaped;
    } else {
      shown.push_back(c);
    }
  }
  if (text.size() > 40) shown += "...";
  return "\"" + shown + "\"";
}

}  // namespace

std::vector<ImportRow> readImportRows(std::string_view text, const std::string& name,
                                      const YearRule& rule) {
  std::vector<CsvRecord> records;
  try {
    records = readCsv(text);
  } catch (const CsvError& error) {
    dataError(name + ":" + std::to_string(error.line) + ": not CSV: " + error.message);
  }
  if (records.empty()) dataError(name + ": empty: no header line");
  const ColumnIndexes columns =
      readHeader(records.front(), name + ":" + std::to_string(records.front().line));
  const std::size_t width = records.front().fields.size();

  std::vector<ImportRow> rows;
  std::map<DayNumber, std::size_t> lineOfDay;
  for (std::size_t r = 1; r < records.size(); ++r) {
    const CsvRecord& record = records[r];
    const std::string where = name + ":" + std::to_string(record.line);
    if (record.fields.size() != width) {
      dataError(where + ": " + std::to_string(record.fields.size()) + " fields, the header has " +
                std::to_string(width));
    }
    auto field = [&](Column c) -> std::string_view {
      return columns[c] ? trimmed(record.fields[*columns[c]]) : std::string_view{};
    };

    ImportRow row{record.line, 0, {}, {}, {}, {}};
    if (const std::string_view date = field(kDate); !date.empty()) {
      std::string why;
      const std::optional<DateInput> input = readDate(date, rule, why);
      if (!input) dataError(where + ": field \"date\": " + quoted(date) + ": " + why);
      row.day = input->day;
    } else if (const std::string_view day = field(kDay); !day.empty()) {
      const std::optional<DayNumber> number = readDayNumber(day);
      if (!number) {
        dataError(where + ": field \"day\": " + quoted(day) + ": not a record number 1 to 32767");
      }
      row.day = *number;
    } else {
      dataError(where + ": field \"date\": empty, and no day number either");
    }

    const std::pair<Column, std::optional<std::int16_t> ImportRow::*> measures[] = {
        {kMiles, &ImportRow::miles},
        {kTime, &ImportRow::time},
        {kFeel, &ImportRow::feel},
        {kWeight, &ImportRow::weight}};
    for (const auto& [column, member] : measures) {
      const std::string_view value = field(column);
      if (value.empty()) continue;
      std::string why;
      row.*member = readMeasure(value, why);
      if (!(row.*member)) {
        dataError(where + ": field \"" + std::string(kColumns[column]) + "\": " + quoted(value) +
                  ": " + why);
      }
    }

    const auto [earlier, fresh] = lineOfDay.emplace(row.day, row.line);
    if (!fresh) {
      dataError(where + ": names record " + std::to_string(row.day) + ", as line " +
                std::to_string(earlier->second) + " does");
    }
    rows.push_back(row);
  }
  return rows;
}

DayRecord withRow(const DayRecord& current, const ImportRow& row) {
  DayRecord record = current;
  if (row.miles) record.miles = *row.miles;
  if (row.time) record.time = *row.time;
  if (row.feel) record.feel = *row.feel;
  if (row.weight) record.weight = *row.weight;
  return record;
}

bool conflictsWith(const DayRecord& current, const ImportRow& row) {
  auto clashes = [](std::int16_t now, const std::optional<std::int16_t>& given) {
    return given && now != 0 && now != *given;
  };
  return clashes(current.miles, row.miles) || clashes(current.time, row.time) ||
         clashes(current.feel, row.feel) || clashes(current.weight, row.weight);
}

}  // namespace pk::pklog
