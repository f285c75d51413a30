// Sports told by the words in their names: the formats and sites each have their own lists
// (trail running, treadmill running, virtual run, ...), and every one of them that runs says so.
#include "pklog/formats/sport_names.hpp"

#include <cctype>
#include <string>

namespace pk::pklog {

namespace {

struct SportWords {
  std::string_view word;  // inside the name, lower case
  Sport sport;
};

// In this order: "run" before "walk" so that "run/walk" is a run; "bik" finds "biking" and
// "e-bike"; "ski" is not here, a ski tour being Other.
constexpr SportWords kWords[] = {
    {"run", Sport::Run},   {"jog", Sport::Run},  {"walk", Sport::Walk}, {"hik", Sport::Hike},
    {"ride", Sport::Ride}, {"bik", Sport::Ride}, {"cycl", Sport::Ride}, {"swim", Sport::Swim},
};

constexpr std::string_view kSportWords[] = {"run", "walk", "hike", "ride", "swim", "other"};

}  // namespace

Sport sportFromName(std::string_view name) {
  std::string lower;
  for (const char c : name)
    if (std::isalpha(static_cast<unsigned char>(c)))
      lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  for (const SportWords& entry : kWords)
    if (lower.find(entry.word) != std::string::npos) return entry.sport;
  return Sport::Other;
}

std::string_view sportWord(Sport sport) {
  return kSportWords[static_cast<int>(sport)];
}

std::optional<Sport> sportOfWord(std::string_view word) {
  for (int s = 0; s <= static_cast<int>(Sport::Other); ++s)
    if (kSportWords[s] == word) return static_cast<Sport>(s);
  return std::nullopt;
}

}  // namespace pk::pklog
