// Room pklog/formats: text in and out: files of days read as import rows, and days written as
// CSV, JSON and NDJSON.
//
// A file of days read and checked for import, row by row as it streams in: CSV with any of the
// separators spreadsheets write, or the JSON and NDJSON that export writes; for every row the
// record it names and the measures it gives, folded into a table of days. One fault anywhere and
// nothing of it is taken; a second row for a day is refused at its line.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "calendar/day_number.hpp"
#include "log/day_record.hpp"
#include "pklog/basics/log_dates.hpp"
#include "pklog/formats/import_row.hpp"
#include "pklog/formats/text_source.hpp"

namespace pk::pklog {

enum class InputFormat { kCsv, kJson, kNdjson };

// Told from the content where not given: JSON starts with "[", NDJSON with "{", anything else is
// CSV, its separator (",", ";" or a tab) the one that splits a "date" out of the header line.
struct ImportFormat {
  std::optional<InputFormat> format;
  std::optional<char> separator;
};

// The rows of the text in the order they come, one per record and year, or a PklogError that
// names the file (`name`), the line and the field.
std::vector<ImportRow> readImportRows(TextSource& source, const std::string& name,
                                      const YearRule& rule, const ImportFormat& format = {});
std::vector<ImportRow> readImportRows(std::string_view text, const std::string& name,
                                      const YearRule& rule, const ImportFormat& format = {});

}  // namespace pk::pklog
