// What a chart draws for its measure: the one table of scales (caption, tick labels, limits, height
// rule), and the drawing of the caption, the scale and the 21 columns.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "charts/measure.hpp"
#include "charts/measure_history.hpp"

namespace pk {

inline constexpr int kTickCount = 5;
inline constexpr int kMaxBarHeight = 22;

struct MeasureScale {
  HistoryTable MeasureHistory::*table;
  std::string_view caption;  // one letter per row, downwards from row 8 in column 6
  // Rows 1, 6, 11, 16 and 21 at column 8, written with their blanks.
  std::array<std::string_view, kTickCount> tickLabels;
  std::int16_t lowerLimit;  // a value below it gets a down arrow
  std::int16_t upperLimit;  // a value above it gets an up arrow
  // The bar height, 0 to 22, of a value from the lower to the upper limit.
  std::int16_t (*height)(std::int16_t value);
};

const MeasureScale& measureScale(Measure measure);

// The caption letters and the five tick labels, left of the vertical axis.
void drawMeasureScale(Measure measure);

// One column per window position above the horizontal axis: a bar, a down arrow on row 22 or an up
// arrow on row 1; a height of 0 leaves the column empty.
void drawMeasureBars(Measure measure, DayNumber end);

}  // namespace pk
