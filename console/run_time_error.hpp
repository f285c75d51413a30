// The run-time error: a fault no part of the program can handle. Raising one writes the report
// on the screen and unwinds to the program's end procedure.
#pragma once

#include <string>

namespace pk {

struct RunTimeError {
  int number;
  int location;

  // "Error", the number, " at pgm-ctr:", the location; each number with a sign position and one
  // trailing blank: error 6 at 728 gives "Error  6  at pgm-ctr: 728 ".
  std::string report() const;
};

// A number with a sign position (blank or "-") and one trailing blank.
std::string numberForm(long value);

// Writes the report on the console (light grey on black, after a line end) and throws
// RunTimeError.
[[noreturn]] void raiseRunTimeError(int number, int location);

}  // namespace pk
