// The three-week history chart: asks for the end date, loads the window from the log, draws the
// chart and waits for any key.
#pragma once

#include "calendar/day_number.hpp"
#include "charts/measure.hpp"

namespace pk {

void runChartDialogue(Measure measure);

// The dialogue's work once the end day is known, with the log open (the bench times these):
// the window ending on `end` read into the measure tables, and the chart drawn from them.
void loadChartWindow(DayNumber end);
void showChart(Measure measure, DayNumber end);

}  // namespace pk
