// The format told from the first bytes, then the rows read as they stream in. For CSV the header
// names the columns, and only the fields of known columns are kept, each only up to a length no
// date or number reaches.
#include "pklog/formats/import_rows.hpp"

#include <algorithm>

#include "pklog/basics/pklog_error.hpp"
#include "pklog/formats/csv_reader.hpp"
#include "pklog/formats/import_columns.hpp"
#include "pklog/formats/json_rows.hpp"

namespace pk::pklog {

namespace {

// Far longer than any date or number: a field cut there is refused, not read.
constexpr std::size_t kKeptLimit = 256;
// How far ahead the format and the separator are looked for.
constexpr std::size_t kLookahead = 1 << 16;
constexpr std::size_t kNamesShown = 8;

constexpr char kSeparators[] = {',', ';', '\t'};

std::string_view withoutMark(std::string_view text) {
  return text.substr(0, 3) == "\xEF\xBB\xBF" ? text.substr(3) : text;
}

InputFormat formatOf(std::string_view start) {
  const std::size_t first = start.find_first_not_of(" \t\r\n");
  if (first == std::string_view::npos) return InputFormat::kCsv;
  if (start[first] == '[') return InputFormat::kJson;
  if (start[first] == '{') return InputFormat::kNdjson;
  return InputFormat::kCsv;
}

// Whether the line, split at the separator, has a field that names the date column.
bool namesDate(std::string_view line, char separator) {
  StringSource source(line);
  CsvReader reader(source, separator, 16);
  try {
    CsvField field{};
    while (reader.next(field, true)) {
      if (!field.cut && columnNamed(field.text) == kDate) return true;
      if (field.last) break;
    }
  } catch (const CsvError&) {
  }
  return false;
}

// The separator whose fields of the header line name a date; else the one the line has most of.
char separatorOf(std::string_view start) {
  const std::string_view line = start.substr(0, start.find_first_of("\r\n"));
  for (const char separator : kSeparators)
    if (namesDate(line, separator)) return separator;
  char most = ',';
  std::size_t count = 0;
  for (const char separator : kSeparators) {
    const auto n = static_cast<std::size_t>(std::count(line.begin(), line.end(), separator));
    if (n > count) most = separator, count = n;
  }
  return most;
}

// Where each known column stands in the row; unknown columns are passed over.
using ColumnIndexes = std::array<std::optional<std::size_t>, kColumnCount>;

std::optional<Column> columnAt(const ColumnIndexes& columns, std::size_t index) {
  for (int c = 0; c < kColumnCount; ++c)
    if (columns[c] == index) return static_cast<Column>(c);
  return std::nullopt;
}

// The header's known columns and its width; the first few names are kept for a message.
struct Header {
  ColumnIndexes columns;
  std::size_t width = 0;
};

Header readHeader(CsvReader& reader, const std::string& name) {
  Header header;
  std::string seen;
  CsvField field{};
  if (!reader.next(field, true)) dataError(name + ": empty: no header line");
  const std::string where = name + ":" + std::to_string(field.line);
  for (;;) {
    ++header.width;
    if (header.width <= kNamesShown) {
      seen += (header.width > 1 ? ", " : "") + quoted(field.text);
    } else if (header.width == kNamesShown + 1) {
      seen += ", ...";
    }
    if (const std::optional<Column> c = field.cut ? std::nullopt : columnNamed(field.text)) {
      if (header.columns[*c]) {
        dataError(where + ": the column \"" + std::string(kColumnNames[*c]) + "\" comes twice");
      }
      header.columns[*c] = field.index;
    }
    if (field.last) break;
    reader.next(field, true);
  }
  const std::string columns = "; its columns: " + seen + " (pklog reads date, day, miles, " +
                              "time, feel, weight, in any case)";
  if (!header.columns[kDate]) dataError(where + ": the header names no \"date\" column" + columns);
  if (!header.columns[kMiles] && !header.columns[kTime] && !header.columns[kFeel] &&
      !header.columns[kWeight]) {
    dataError(where + ": the header names no measure column" + columns);
  }
  return header;
}

void readCsvRows(TextSource& source, char separator, const std::string& name, RowTable& table) {
  CsvReader reader(source, separator, kKeptLimit);
  try {
    const Header header = readHeader(reader, name);
    RowFields fields;
    std::size_t count = 0;
    CsvField field{};
    std::optional<Column> column = columnAt(header.columns, 0);
    while (reader.next(field, column.has_value())) {
      if (field.index == 0) {
        fields.line = field.line;
        for (int c = 0; c < kColumnCount; ++c) {
          fields.text[c] = header.columns[c] ? std::optional<std::string>("") : std::nullopt;
          fields.cut[c] = false;
        }
      }
      count = field.index + 1;
      if (column) {
        fields.text[*column] = std::string(field.text);
        fields.cut[*column] = field.cut;
      }
      if (field.last) {
        if (count != header.width) {
          dataError(name + ":" + std::to_string(fields.line) + ": " + std::to_string(count) +
                    " fields, the header has " + std::to_string(header.width));
        }
        table.add(fields);
      }
      column = columnAt(header.columns, field.last ? 0 : field.index + 1);
    }
  } catch (const CsvError& error) {
    dataError(name + ":" + std::to_string(error.line) + ": not CSV: " + error.message);
  }
}

}  // namespace

std::vector<ImportRow> readImportRows(TextSource& input, const std::string& name,
                                      const YearRule& rule, const ImportFormat& given) {
  LookaheadSource source(input);
  const std::string_view start = withoutMark(source.aheadToFirstLine(kLookahead));
  const InputFormat format = given.format.value_or(formatOf(start));
  const char separator = given.separator.value_or(separatorOf(start));
  RowTable table(name, rule, format == InputFormat::kCsv && separator != ',');
  if (format == InputFormat::kCsv) {
    readCsvRows(source, separator, name, table);
  } else {
    readJsonRows(source, format == InputFormat::kNdjson, name, table);
  }
  return std::move(table).rows();
}

std::vector<ImportRow> readImportRows(std::string_view text, const std::string& name,
                                      const YearRule& rule, const ImportFormat& format) {
  StringSource source(text);
  return readImportRows(source, name, rule, format);
}

}  // namespace pk::pklog
