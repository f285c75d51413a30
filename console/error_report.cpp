// The run-time error report written into the console model.
#include "console/error_report.hpp"

namespace pk {

void showErrorReport(TextConsole& console, const RunTimeError& error) {
  console.setColors(7, 0);
  console.endLine();
  console.writeText(error.report());
}

}  // namespace pk
