// Fuzz target for the activity sites' CSVs, both layouts: any bytes after either header are
// activities (each with a start, no negative distance or time) and a line of error naming the
// file, never a crash; the same bytes handed over a few at a time give the same outcome.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "fuzz/one_line_error.hpp"
#include "fuzz/same_in_pieces.hpp"
#include "pklog/basics/pklog_error.hpp"
#include "pklog/formats/site_csv.hpp"

namespace {

std::string outcome(pk::pklog::TextSource& source, pk::pklog::SiteLayout layout) {
  std::string shown;
  try {
    const pk::pklog::ActivityReading reading =
        pk::pklog::readSiteCsv(source, "in.csv", layout, pk::pklog::DistanceUnit::kMiles);
    for (const pk::pklog::Activity& a : reading.activities) {
      const auto bad = [](const std::optional<double>& value) {
        return value && !(*value >= 0 && std::isfinite(*value));
      };
      if (bad(a.metres) || bad(a.movingSeconds) || bad(a.elapsedSeconds)) std::abort();
      shown += std::to_string(a.startUtc) + " " + std::to_string(int(a.sport)) + " " +
               std::to_string(a.metres.value_or(-1)) + " " +
               std::to_string(a.movingSeconds.value_or(-1)) + " " + a.source + "\n";
    }
    for (const std::string& message : reading.undated)
      shown += message + "\n";
  } catch (const pk::pklog::PklogError& error) {
    shown = pk::fuzz::oneLineError(error, "in.csv");
  }
  return shown;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // The first byte picks the layout and its header; the rest are the rows.
  if (size == 0) return 0;
  const bool bulk = data[0] % 2 == 0;
  const std::string text =
      std::string(bulk ? "Activity ID,Activity Date,Activity Type,Elapsed Time,Distance,Moving "
                         "Time,Distance\n"
                       : "Activity Type,Date,Distance,Time\n") +
      std::string(reinterpret_cast<const char*>(data) + 1, size - 1);
  const auto layout =
      bulk ? pk::pklog::SiteLayout::kBulkExport : pk::pklog::SiteLayout::kWatchMaker;
  pk::fuzz::requireSameInPieces(
      text, [&](pk::pklog::TextSource& source) { return outcome(source, layout); });
  return 0;
}
