// The chart dialogue: the end date, the window read from the log into the measure tables, the chart
// drawn, one key awaited.
#include "app/chart_dialogue.hpp"

#include <string>

#include "calendar/day_number.hpp"
#include "calendar/today_text.hpp"
#include "charts/chart_frame.hpp"
#include "charts/chart_window.hpp"
#include "charts/measure_history.hpp"
#include "charts/measure_scale.hpp"
#include "console/line_input.hpp"
#include "console/text_console.hpp"
#include "log/training_log.hpp"

namespace pk {

namespace {

// Takes exactly one key, an extended one included, and leaves any typed after it queued.
void awaitAnyKey() {
  TextConsole& console = theConsole();
  // Waiting first shows the chart; a key typed ahead is queued already and ends the wait at once.
  do {
    console.awaitKey();  // blocks until a key is queued, without taking it
  } while (console.pollKey().empty());
}

}  // namespace

void loadChartWindow(DayNumber end) {
  // Oldest day first; all four measures whatever the chart shows.
  for (int position = 0; position < kWindowLength; ++position) {
    const DayNumber day = windowEffectiveDay(end, position);
    storeHistoryDay(day, TrainingLog::readDay(day));
  }
}

void showChart(Measure measure, DayNumber end) {
  loadChartWindow(end);
  drawChartFrame(end);
  drawMeasureScale(measure);
  drawMeasureBars(measure, end);
}

void runChartDialogue(Measure measure) {
  TrainingLog::open();
  // While the end date is typed, not after its Enter.
  prepareLocalDate();

  std::string answer = askText("What is the end date for the period (def=today)", true);
  if (answer.empty()) answer = todayText();
  showChart(measure, dayNumberFromText(answer));

  awaitAnyKey();
  TrainingLog::close();
}

}  // namespace pk
