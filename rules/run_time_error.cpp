// The run-time error report and its number form.
#include "rules/run_time_error.hpp"

namespace pk {

std::string numberForm(long value) {
  // The magnitude in unsigned arithmetic, so that no value overflows when negated.
  const unsigned long magnitude =
      value < 0 ? 0UL - static_cast<unsigned long>(value) : static_cast<unsigned long>(value);
  std::string form(1, value < 0 ? '-' : ' ');
  form.append(std::to_string(magnitude));
  form.push_back(' ');
  return form;
}

std::string RunTimeError::report() const {
  std::string report = "Error";
  report.append(numberForm(number));
  report.append(" at pgm-ctr:");
  report.append(numberForm(location));
  return report;
}

void raiseRunTimeError(int number, int location) {
  throw RunTimeError{number, location};
}

}  // namespace pk
