// Fuzz target for the CSV reader and the import rows on top of it: any bytes are either read or
// refused with a CsvError at a line within the text; what is read, written out again, reads back
// field for field at the same count of records; an import row checker never fails otherwise than
// with its one-line error.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "pklog/basics/pklog_error.hpp"
#include "pklog/formats/csv_reader.hpp"
#include "pklog/formats/csv_writer.hpp"
#include "pklog/formats/import_rows.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const auto lines = static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')) + 1;
  std::vector<pk::pklog::CsvRecord> records;
  try {
    records = pk::pklog::readCsv(text);
  } catch (const pk::pklog::CsvError& error) {
    if (error.line < 1 || error.line > lines || error.message.empty()) std::abort();
    return 0;
  }
  std::size_t previousLine = 0;
  std::string written;
  for (const pk::pklog::CsvRecord& record : records) {
    if (record.line <= previousLine || record.line > lines || record.fields.empty()) std::abort();
    previousLine = record.line;
    written += pk::pklog::csvLine(record.fields);
  }
  const std::vector<pk::pklog::CsvRecord> again = pk::pklog::readCsv(written);
  if (again.size() != records.size()) std::abort();
  for (std::size_t i = 0; i < again.size(); ++i)
    if (again[i].fields != records[i].fields) std::abort();

  try {
    const pk::pklog::YearRule rule{2026, 358, std::nullopt};
    for (const pk::pklog::ImportRow& row : pk::pklog::readImportRows(text, "in.csv", rule)) {
      if (row.day < 1 || row.line < 2 || row.line > lines) std::abort();
    }
  } catch (const pk::pklog::PklogError& error) {
    if (error.message.rfind("in.csv", 0) != 0 || error.message.find('\n') != std::string::npos) {
      std::abort();
    }
  }
  return 0;
}
