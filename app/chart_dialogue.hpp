// The three-week history chart: asks for the end date, loads the window from the log, draws the
// chart and waits for any key.
#pragma once

#include "charts/measure.hpp"

namespace pk {

void runChartDialogue(Measure measure);

}  // namespace pk
