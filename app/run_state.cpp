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
  theConsole() = TextConsole{};
  theConsole().io = seams.console;
  stopRequest.store(false);
  measureHistory = MeasureHistory{};
}

}  // namespace pk
