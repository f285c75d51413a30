// The names formats give a sport (TCX's Sport attribute, GPX's free-text type, the sites'
// activity types, the --sport option) mapped to one Sport, so that a run read from two sources is
// known as one.
#pragma once

#include <optional>
#include <string_view>

#include "pklog/formats/activity.hpp"

namespace pk::pklog {

// By the words in it, whatever the case, blanks and underscores: "Running", "Trail Run",
// "treadmill_running" are runs; "Biking", "Virtual Ride" and "cycling" rides. Other for what
// names none of them.
Sport sportFromName(std::string_view name);

// The one word for each sport: run, walk, hike, ride, swim, other.
std::string_view sportWord(Sport sport);

// An option's word for a sport; none for another word.
std::optional<Sport> sportOfWord(std::string_view word);

}  // namespace pk::pklog
