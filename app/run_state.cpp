// The one reset of the run state, and the seams it puts in place.
#include "app/run_state.hpp"

#include "charts/measure_history.hpp"
#include "console/stop_request.hpp"
#include "log/training_log.hpp"

namespace pk {

void resetRunState(const Seams& seams) {
  // Closed with the calls that opened it, before they are replaced.
  TrainingLog::close();
  setSystemCalls(seams.systemCalls);
  setDateSource(seams.dateSource);
  // The first run finds the console and the tables as they were made: only a later one (a test's,
  // a fuzzer's) has anything to reset, which at the program's start-up would only cost it.
  static bool firstRun = true;
  if (!firstRun) {
    theConsole() = TextConsole{};
    measureHistory = MeasureHistory{};
  }
  firstRun = false;
  theConsole().io = seams.console;
  stopRequest.store(false);
}

}  // namespace pk
