// One whole run of the program, on the seams it is handed. main() only calls it.
#pragma once

#include <string>

#include "app/run_state.hpp"

namespace pk {

// Exit status after a run-time error; every other way out gives 0.
inline constexpr int kStatusRunTimeError = 1;

struct ProgramResult {
  int status = 0;
  int signal = 0;      // a terminating signal to raise again once the terminal is restored
  std::string report;  // the run-time error report, if there was one
};

// Runs the program from its start-up state (resetRunState) until it ends, and returns how it
// ended. A run-time error report is also written to `errorFd` (-1: nowhere) once the console is
// handed back.
ProgramResult runProgram(const Seams& seams, int errorFd);

// The single way out: closes the log, hands the console back and writes the report, if any, to
// `errorFd`, where the user's normal screen keeps it.
void endProgram(const ProgramResult& result, int errorFd);

}  // namespace pk
