// The one place a log failure is thrown.
#include "log/log_failure.hpp"

namespace pk {

void throwLogFailure(LogStep step, int errnoValue, DayNumber day) {
  throw LogFailure{step, errnoValue, false, day};
}

}  // namespace pk
