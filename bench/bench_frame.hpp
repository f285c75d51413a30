// One shown frame as the benchmark hands it around: the 25 x 80 cells, the cursor and whether it
// is shown; and the plain file form in which the curses peer receives the same sequence.
#pragma once

#include <string>
#include <vector>

#include "console/text_console.hpp"

namespace pk {

struct BenchFrame {
  Screen cells{};
  int cursorRow = 1;
  int cursorColumn = 1;
  bool cursorVisible = false;
};

BenchFrame frameOf(const TextConsole& console);

// Four bytes per cell (character, foreground, background, blink) row by row, then the cursor row,
// column and visibility; frames follow each other. Both return false on an I/O fault.
bool writeFrames(const std::string& path, const std::vector<BenchFrame>& frames);
bool readFrames(const std::string& path, std::vector<BenchFrame>& frames);

}  // namespace pk
