// The chart dialogue: the end date, the window read from the log into the measure tables, the chart
// drawn, one key awaited.
#include "app/chart_dialogue.hpp"

#include <array>
#include <span>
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
  // All four measures whatever the chart shows, each run of consecutive records in one transfer:
  // one, or two where the window wraps days before January 1st onto the end of the year.
  std::array<DayRecord, kWindowLength> records;
  for (int position = 0; position < kWindowLength;) {
    const DayNumber first = windowEffectiveDay(end, position);
    int count = 1;
    while (position + count < kWindowLength &&
           windowEffectiveDay(end, position + count) == first + count) {
      ++count;
    }
    TrainingLog::readDays(first, std::span(records).subspan(static_cast<std::size_t>(position),
                                                            static_cast<std::size_t>(count)));
    position += count;
  }
  for (int position = 0; position < kWindowLength; ++position)
    storeHistoryDay(windowEffectiveDay(end, position), records[static_cast<std::size_t>(position)]);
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
