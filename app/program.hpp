// One whole run of the program, with its seams: the console's I/O (terminal and key source) and,
// through the log's date source, the clock. main() only calls it.
#pragma once

#include <string>

#include "console/text_console.hpp"

namespace pk {

// Exit status after a run-time error; every other way out gives 0.
inline constexpr int kStatusRunTimeError = 1;

struct ProgramResult {
  int status = 0;
  int signal = 0;      // a terminating signal to raise again once the terminal is restored
  std::string report;  // the run-time error report, if there was one
};

// Runs the program from its start-up state until it ends, and returns how it ended. A run-time
// error report is also written to `errorFd` (-1: nowhere) once the console is handed back.
ProgramResult runProgram(const ConsoleIo& io, int errorFd);

// The single way out: closes the log, hands the console back and writes the report, if any, to
// `errorFd`, where the user's normal screen keeps it.
void endProgram(const ProgramResult& result, int errorFd);

}  // namespace pk
