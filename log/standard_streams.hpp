// Descriptors 0 to 2 kept off the log: a program that writes the log calls this first.
#pragma once

namespace pk {

// A standard stream that was closed gets /dev/null, so that no file the program opens later takes
// its number: the log must never become what is read as input or written as a report.
// Returns the streams that were closed, bit n for descriptor n.
int openMissingStandardStreams();

}  // namespace pk
