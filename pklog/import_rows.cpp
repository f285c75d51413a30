// The header names the columns; each row is checked field by field as it is read and against the
// rows before it, since two rows must never name the same record. Only the fields of known
// columns are kept, and those only up to a length no date or number reaches.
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

// Far longer than any date or number: a field cut there is refused, not read.
constexpr std::size_t kKeptLimit = 256;

std::string_view trimmed(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
    text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
    text.remove_suffix(1);
  return text;
}

// Where each known column stands in the row; unknown columns are passed over.
using ColumnIndexes = std::array<std::optional<std::size_t>, kColumnCount>;

std::optional<Column> columnAt(const ColumnIndexes& columns, std::size_t index) {
  for (int c = 0; c < kColumnCount; ++c)
    if (columns[c] == index) return static_cast<Column>(c);
  return std::nullopt;
}

// The header's known columns and its width; every other name is read and forgotten.
struct Header {
  ColumnIndexes columns;
  std::size_t width = 0;
};

Header readHeader(CsvReader& reader, const std::string& name) {
  Header header;
  CsvField field{};
  if (!reader.next(field, true)) dataError(name + ": empty: no header line");
  const std::string where = name + ":" + std::to_string(field.line);
  for (;;) {
    ++header.width;
    const std::string_view text = trimmed(field.text);
    for (int c = 0; c < kColumnCount && !field.cut; ++c) {
      if (text != kColumns[c]) continue;
      if (header.columns[c]) {
        dataError(where + ": the column \"" + std::string(text) + "\" comes twice");
      }
      header.columns[c] = field.index;
    }
    if (field.last) break;
    reader.next(field, true);
  }
  if (!header.columns[kDate]) {
    dataError(where + ": the header names no \"date\" column (date,day,miles,time,feel,weight)");
  }
  return header;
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

// The fields of known columns of the row being read.
struct RowFields {
  std::size_t line = 0;
  std::size_t count = 0;
  std::array<std::string, kColumnCount> text;
  std::array<bool, kColumnCount> cut{};
};

// The days read so far: the rows in their order, and the line that named each day.
class DayTable {
 public:
  DayTable(const std::string& name, const YearRule& rule) : name_(name), rule_(rule) {}

  void add(const RowFields& fields, const Header& header) {
    const std::string where = name_ + ":" + std::to_string(fields.line);
    if (fields.count != header.width) {
      dataError(where + ": " + std::to_string(fields.count) + " fields, the header has " +
                std::to_string(header.width));
    }
    auto field = [&](Column c) -> std::string_view {
      if (!header.columns[c]) return {};
      const std::string_view text = trimmed(fields.text[c]);
      if (fields.cut[c]) {
        dataError(where + ": field \"" + std::string(kColumns[c]) + "\": " + quoted(text) +
                  ": longer than any date or number");
      }
      return text;
    };

    ImportRow row{fields.line, 0, {}, {}, {}, {}};
    if (const std::string_view date = field(kDate); !date.empty()) {
      std::string why;
      const std::optional<DateInput> input = readDate(date, rule_, why);
      if (!input) dataError(where + ": field \"date\": " + quoted(date) + ": " + why);
      row.day = input->day;
      row.year = input->year;
    } else if (const std::string_view day = field(kDay); !day.empty()) {
      const std::optional<DayNumber> number = readDayNumber(day);
      if (!number) {
        dataError(where + ": field \"day\": " + quoted(day) + ": not a record number 1 to 32767");
      }
      row.day = *number;
      row.year = rule_.yearOf(*number);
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

    const auto [earlier, fresh] = lineOfDay_.emplace(std::make_pair(row.year, row.day), row.line);
    if (!fresh) {
      dataError(where + ": names record " + std::to_string(row.day) + ", as line " +
                std::to_string(earlier->second) + " does");
    }
    rows_.push_back(row);
  }

  std::vector<ImportRow> rows() && { return std::move(rows_); }

 private:
  const std::string& name_;
  const YearRule& rule_;
  std::vector<ImportRow> rows_;
  // By year and record: the same record of two years is two days.
  std::map<std::pair<int, DayNumber>, std::size_t> lineOfDay_;
};

}  // namespace

std::vector<ImportRow> readImportRows(TextSource& source, const std::string& name,
                                      const YearRule& rule) {
  CsvReader reader(source, ',', kKeptLimit);
  DayTable table(name, rule);
  try {
    const Header header = readHeader(reader, name);
    RowFields fields;
    CsvField field{};
    std::optional<Column> column = columnAt(header.columns, 0);
    while (reader.next(field, column.has_value())) {
      if (field.index == 0) {
        fields.line = field.line;
        fields.text.fill({});
        fields.cut.fill(false);
      }
      fields.count = field.index + 1;
      if (column) {
        fields.text[*column] = field.text;
        fields.cut[*column] = field.cut;
      }
      if (field.last) table.add(fields, header);
      column = columnAt(header.columns, field.last ? 0 : field.index + 1);
    }
  } catch (const CsvError& error) {
    dataError(name + ":" + std::to_string(error.line) + ": not CSV: " + error.message);
  }
  return std::move(table).rows();
}

std::vector<ImportRow> readImportRows(std::string_view text, const std::string& name,
                                      const YearRule& rule) {
  StringSource source(text);
  return readImportRows(source, name, rule);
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
