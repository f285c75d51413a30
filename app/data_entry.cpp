// The data-entry dialogue: the date and the four measures of one day, stored as that day's record.
#include "app/data_entry.hpp"

#include <string>

#include "calendar/day_number.hpp"
#include "calendar/today_text.hpp"
#include "console/line_input.hpp"
#include "console/text_console.hpp"
#include "log/day_record.hpp"
#include "log/training_log.hpp"

namespace pk {

void runDataEntry() {
  TextConsole& console = theConsole();
  // Opened before the first question, so that a log that cannot be opened costs no typing.
  TrainingLog::open();
  // While the date is typed, not after its Enter.
  prepareLocalDate();

  std::string dateText = askText("What is the date for the data (def=today)", true);
  if (dateText.empty()) dateText = todayText();
  console.endLine();

  // Asked in this order, stored as miles, weight, time, feel.
  DayRecord record;
  record.miles = askNumber("How many miles");
  console.endLine();
  record.time = askNumber("How long did it take");
  console.endLine();
  record.feel = askNumber("How did it feel (scale of 1-10)");
  console.endLine();
  record.weight = askNumber("What did you weigh");

  // Only now, after every answer: a date that gives no valid day fails at the write.
  const DayNumber day = dayNumberFromText(dateText);
  TrainingLog::writeDay(day, record);
  TrainingLog::close();
}

}  // namespace pk
