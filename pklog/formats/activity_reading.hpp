// What a reader of activity files gives: the activities, and a message for each thing in the
// file that has no day (a route, a track without times), reported and written nowhere; for a
// site's CSV, the file beside it that each row names.
#pragma once

#include <string>
#include <vector>

#include "pklog/formats/activity.hpp"

namespace pk::pklog {

struct ActivityReading {
  std::vector<Activity> activities;
  std::vector<std::string> undated;
  // By activity, a relative path or empty; a site's bulk export names each activity's file.
  std::vector<std::string> namedFiles;
};

}  // namespace pk::pklog
