// How a caught run-time error shows on the screen: in light grey on black, after a line end.
#pragma once

#include "console/text_console.hpp"
#include "rules/run_time_error.hpp"

namespace pk {

void showErrorReport(TextConsole& console, const RunTimeError& error);

}  // namespace pk
