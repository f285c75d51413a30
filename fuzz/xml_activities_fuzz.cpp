// Fuzz target for TCX and GPX read through expat: any bytes are activities (each start a real
// moment, no distance or time below 0) and undated notes, or one line of error naming the file;
// the same bytes handed over a few at a time, as chunks split anywhere, give the same outcome
// (but for expat's words on bytes that are not XML, which depend on where a chunk ends).
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "fuzz/one_line_error.hpp"
#include "fuzz/same_in_pieces.hpp"
#include "pklog/formats/xml_activities.hpp"

namespace {

std::string outcome(pk::pklog::TextSource& source) {
  std::string shown;
  try {
    const pk::pklog::ActivityReading reading =
        pk::pklog::readXmlActivities(source, "in.gpx", pk::pklog::Sport::Run);
    for (const pk::pklog::Activity& a : reading.activities) {
      const auto bad = [](const std::optional<double>& value) {
        return value && !(*value >= 0 && std::isfinite(*value));
      };
      if (bad(a.metres) || bad(a.movingSeconds) || bad(a.elapsedSeconds)) std::abort();
      shown += std::to_string(a.startUtc) + " " + std::to_string(a.metres.value_or(-1)) + " " +
               std::to_string(a.elapsedSeconds.value_or(-1)) + " " + a.source + "\n";
    }
    for (const std::string& message : reading.undated)
      shown += message + "\n";
  } catch (const pk::pklog::PklogError& error) {
    shown = pk::fuzz::oneLineError(error, "in.gpx");
    if (const std::size_t at = shown.find(": not XML"); at != std::string::npos) {
      shown.resize(at + 9);
    }
  }
  return shown;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  pk::fuzz::requireSameInPieces(text, outcome);
  return 0;
}
