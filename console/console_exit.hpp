// The ways the console leaves whatever the program is doing, outside a run-time error: the
// break key, the end of input, a terminating signal. Thrown, and caught only by the program's
// end procedure.
#pragma once

namespace pk {

struct ConsoleExit {
  enum class Cause { StopRequest, EndOfInput, Signal };
  Cause cause;
  int signal = 0;  // for Cause::Signal: the signal to raise again once the terminal is restored
};

}  // namespace pk
