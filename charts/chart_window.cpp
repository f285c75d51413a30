// The effective day of a window position, checked against the end days the calendar can give.
#include "charts/chart_window.hpp"

#include <cassert>

namespace pk {

DayNumber windowEffectiveDay(DayNumber end, int position) {
  assert(end >= kLowestEndDay && end <= kHighestEndDay);
  assert(position >= 0 && position < kWindowLength);
  return effectiveDay(windowDay(end, position));
}

}  // namespace pk
