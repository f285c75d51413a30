// An activity as a watch or an activity site recorded it, whatever the file it came from: its
// sport, when it started and how far and how long it went. The readers of FIT, TCX, GPX and the
// sites' CSVs all give these; the import sums them into the log's days.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace pk::pklog {

// Each format's names for a sport (FIT's sport numbers, TCX's Sport attribute, GPX's free-text
// type, the sites' activity types) are mapped to one of these, so that the same run read from two
// sources is known as one.
enum class Sport : std::uint8_t { Run, Walk, Hike, Ride, Swim, Other };

struct Activity {
  Sport sport = Sport::Other;
  std::string sportName;                // as the file names it, for messages
  std::int64_t startUtc = 0;            // seconds since 1970-01-01T00:00:00Z
  std::optional<double> metres;         // total distance, where the file gives one
  std::optional<double> movingSeconds;  // FIT's timer time, TCX's lap time, a site's moving time
  std::optional<double> elapsedSeconds;
  std::string source;  // the file it was read from, and the row or session in it
};

}  // namespace pk::pklog
