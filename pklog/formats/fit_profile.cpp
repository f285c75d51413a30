// The profile's sports and sub-sports that a runner's files name: their numbers, the diary's sport
// for each and the names messages show.
#include "pklog/formats/fit_profile.hpp"

#include <string_view>

namespace pk::pklog::fit {

namespace {

// Maps a file's sport numbers to the diary's sports and to readable names through two constant
// tables. Both public functions look the sport up with findSport and have a fallback for a number
// it does not know, so an unfamiliar sport never fails. The sub-sport affects only the text, not
// the diary's sport.
struct SportEntry {
  std::uint8_t number;
  Sport sport;
  std::string_view name;
};

// Searched by number, not indexed: 20 is absent, so 21 does not stand at position 21.
constexpr SportEntry kSports[] = {
    {0, Sport::Other, "generic"},
    {1, Sport::Run, "running"},
    {2, Sport::Ride, "cycling"},
    {3, Sport::Other, "transition"},
    {4, Sport::Other, "fitness_equipment"},
    {5, Sport::Swim, "swimming"},
    {6, Sport::Other, "basketball"},
    {7, Sport::Other, "soccer"},
    {8, Sport::Other, "tennis"},
    {9, Sport::Other, "american_football"},
    {10, Sport::Other, "training"},
    {11, Sport::Walk, "walking"},
    {12, Sport::Other, "cross_country_skiing"},
    {13, Sport::Other, "alpine_skiing"},
    {14, Sport::Other, "snowboarding"},
    {15, Sport::Other, "rowing"},
    {16, Sport::Other, "mountaineering"},
    {17, Sport::Hike, "hiking"},
    {18, Sport::Other, "multisport"},
    {19, Sport::Other, "paddling"},
    {21, Sport::Ride, "e_biking"},
};

struct SubSportEntry {
  std::uint8_t number;
  std::string_view name;
};

// Has no entry for 0, which sportText leaves out before searching.
constexpr SubSportEntry kSubSports[] = {
    {1, "treadmill"},
    {2, "street"},
    {3, "trail"},
    {4, "track"},
    {5, "spin"},
    {6, "indoor_cycling"},
    {7, "road"},
    {8, "mountain"},
    {11, "cyclocross"},
    {14, "indoor_rowing"},
    {15, "elliptical"},
    {17, "lap_swimming"},
    {18, "open_water"},
    {27, "indoor_walking"},
    {45, "indoor_running"},
    {58, "virtual_activity"},
};

// The table's 8-bit number is widened for the comparison, so 257 finds nothing rather than
// wrapping round to 1. The pointer is into a constant table and stays valid.
const SportEntry* findSport(std::uint32_t number) {
  for (const SportEntry& entry : kSports) {
    if (entry.number == number) return &entry;
  }
  return nullptr;
}

}  // namespace

Sport sportOf(std::uint32_t sport) {
  const SportEntry* entry = findSport(sport);
  return entry != nullptr ? entry->sport : Sport::Other;
}

// Sport 1 with sub-sport 3 gives "running (trail)", with 0 or none just "running"; sport 20 with
// sub-sport 9 gives "sport 20 (sub-sport 9)".
std::string sportText(std::uint32_t sport, std::optional<std::uint32_t> subSport) {
  const SportEntry* entry = findSport(sport);
  std::string text = entry != nullptr ? std::string(entry->name) : "sport " + std::to_string(sport);
  // Generic says nothing more; the others tell a treadmill or a trail run from a road run.
  if (subSport && *subSport != 0) {
    // The number is the default, replaced when the table knows a name.
    std::string sub = "sub-sport " + std::to_string(*subSport);
    for (const SubSportEntry& known : kSubSports) {
      if (known.number == *subSport) sub = std::string(known.name);
    }
    text += " (" + sub + ")";
  }
  return text;
}

}  // namespace pk::pklog::fit
