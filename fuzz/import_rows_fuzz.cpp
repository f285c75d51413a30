// Fuzz target for the import's rows, CSV of any separator, JSON and NDJSON alike: any bytes are
// either rows, one per record in the order of their lines, or one line of error that names the
// file; and the same bytes handed over a few at a time give the same rows or the same error.
#include <cstdint>
#include <cstdlib>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/one_line_error.hpp"
#include "fuzz/same_in_pieces.hpp"
#include "pklog/basics/pklog_error.hpp"
#include "pklog/formats/import_rows.hpp"

namespace {

// The rows as text, or the error.
std::string outcome(pk::pklog::TextSource& source) {
  const pk::pklog::YearRule rule{2026, 358, std::nullopt};
  std::string shown;
  try {
    std::set<std::pair<int, int>> seen;  // by year and record
    std::size_t previousLine = 1;
    for (const pk::pklog::ImportRow& row : pk::pklog::readImportRows(source, "in.csv", rule)) {
      // JSON may put several rows on one line.
      if (row.day < 1 || row.line < previousLine || !seen.emplace(row.year, row.day).second) {
        std::abort();
      }
      previousLine = row.line;
      auto number = [](const std::optional<std::int16_t>& value) {
        return value ? std::to_string(*value) : "-";
      };
      shown += std::to_string(row.line) + ":" + std::to_string(row.day) + " " + number(row.miles) +
               " " + number(row.time) + " " + number(row.feel) + " " + number(row.weight) + "\n";
    }
  } catch (const pk::pklog::PklogError& error) {
    shown = pk::fuzz::oneLineError(error, "in.csv");
  }
  return shown;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  pk::fuzz::requireSameInPieces(text, outcome);
  return 0;
}
