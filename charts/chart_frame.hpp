// The part of every history chart that does not depend on the measure: the axes, the tick marks
// under the 21 columns, the axis title and the day labels.
#pragma once

#include "calendar/day_number.hpp"

namespace pk {

// Clears the screen and draws the frame for the window ending on `end`, in the current colours.
void drawChartFrame(DayNumber end);

}  // namespace pk
