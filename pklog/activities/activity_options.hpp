// What an import of activities is told: which sports count, how a day's time and distance are
// counted, the unit of a file that does not say its own, and whether a damaged file stops it.
#pragma once

#include <optional>
#include <set>

#include "pklog/activities/activity_days.hpp"
#include "pklog/formats/site_csv.hpp"

namespace pk::pklog {

struct ActivityOptions {
  std::set<Sport> sports{Sport::Run};  // empty: every sport
  std::optional<Sport> firstSport;     // --sport's first, the sport of a GPX track naming none
  bool skipBad = false;                // a damaged file named and left out, not the end
  DayCounting counting;
  std::optional<DistanceUnit> distanceUnit;
};

}  // namespace pk::pklog
