// The run-time error: a fault no part of the program can handle. It is a value, raised where the
// fault is met and shown where the program catches it, on its way to the end procedure.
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

// Throws RunTimeError; nothing is shown until the program catches it.
[[noreturn]] void raiseRunTimeError(int number, int location);

}  // namespace pk
