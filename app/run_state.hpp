// The program's seams and its run state. The seams are where the world outside comes in: the
// console's I/O (keys in, frames out), today's date and the system calls of the log; the program
// runs on the real ones, tests hand in others. The run state is everything a run starts from.
#pragma once

#include "calendar/today_text.hpp"
#include "console/text_console.hpp"
#include "log/system_calls.hpp"

namespace pk {

struct Seams {
  ConsoleIo console{};  // none: keys come only from what a test queued
  DateSource dateSource = systemLocalDate;
  SystemCalls systemCalls = realSystemCalls();
};

// The state of a run at start-up, with these seams: the log closed, a blank console, no break key
// pending, the measure tables zero. The one reset, for the program and for every test.
void resetRunState(const Seams& seams = {});

}  // namespace pk
