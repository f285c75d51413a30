// The program run in-process on scripted keys, one key per wait, with every frame it shows kept:
// the cells and cursor, the bytes our renderer sent for it and what a repaint would have cost.
#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

#include "bench/bench_frame.hpp"
#include "calendar/today_text.hpp"
#include "terminal/terminal_description.hpp"

namespace pk {

// Each key of `keys` is typed when the program waits; the frame it leads to belongs to
// `scenario` (0: to none).
struct ScriptPart {
  std::string_view keys;
  int scenario;
};

struct RunFrame {
  BenchFrame frame;
  int scrolls = 0;               // rows the model scrolled since the frame before
  std::size_t bytes = 0;         // sent by our renderer; the first frame includes the start-up
  std::size_t repaintBytes = 0;  // the same frame painted on a terminal of unknown contents
  int scenario = 0;
};

// The description of the terminal the peers are measured on (xterm-256color), as the program
// reads it.
TerminalCapabilities benchTerminal();

// Runs the program in the current directory, on today's date from `dateSource`, until the script
// ends; the first frame belongs to `firstScenario`.
std::vector<RunFrame> runScripted(const std::vector<ScriptPart>& script, int firstScenario,
                                  DateSource dateSource);

}  // namespace pk
