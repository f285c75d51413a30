// What a reader of activity files gives: the activities, and a message for each thing in the
// file that has no day (a route, a track without times), reported and written nowhere.
#pragma once

#include <string>
#include <vector>

#include "pklog/formats/activity.hpp"

namespace pk::pklog {

struct ActivityReading {
  std::vector<Activity> activities;
  std::vector<std::string> undated;
};

}  // namespace pk::pklog
