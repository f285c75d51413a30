// A chart of one series as lines of text for a terminal: block characters in eighths of a cell
// (UTF-8) or '#' (plain ASCII), as wide as the terminal allows, with the same title, round ticks
// and axis titles as the SVG.
#pragma once

#include <string>

#include "pklog/pictures/plot_series.hpp"

namespace pk::pklog {

struct BlockLayout {
  int width = 80;    // columns of the terminal; no line is longer
  bool utf8 = true;  // block and box-drawing characters; otherwise ASCII only
  int height = 12;   // rows of bars, about; whole rows per tick step
};

// Where the terminal is too narrow for one column per period, the latest periods are shown and
// a last line says how many were left out.
std::string plotBlocks(const PlotSeries& series, BlockLayout layout = {});

}  // namespace pk::pklog
