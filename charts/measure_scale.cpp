// The four measure scales and the drawing of caption, tick labels and bars from the measure tables.
#include "charts/measure_scale.hpp"

#include <cassert>

#include "charts/chart_window.hpp"
#include "console/text_console.hpp"
#include "rules/number_text.hpp"

namespace pk {

namespace {

constexpr int kCaptionColumn = 6;
constexpr int kCaptionFirstRow = 8;
constexpr int kTickColumn = 8;
constexpr std::array<int, kTickCount> kTickRows = {1, 6, 11, 16, 21};
constexpr int kTopRow = 1;
constexpr int kBottomBarRow = 22;  // bars stand on the horizontal axis of row 23

constexpr std::uint8_t kUpArrow = 24;     // ↑
constexpr std::uint8_t kDownArrow = 25;   // ↓
constexpr std::uint8_t kFullBlock = 219;  // █

// The quotients of the whole-number rules are small integers over 2 or 6: an exact half is
// represented exactly, and any other quotient lies at least a sixth away from a half, so the
// rounding cannot differ from exact arithmetic.
std::int16_t milesHeight(std::int16_t value) {
  return roundToInt16(static_cast<Real>(value - 16) / 2);
}

std::int16_t timeHeight(std::int16_t value) {
  return roundToInt16(static_cast<Real>(value - 48) / 6);
}

std::int16_t weightHeight(std::int16_t value) {
  return roundToInt16(static_cast<Real>(value - 153));
}

// The constants are doubles and the arithmetic is extended: every odd feel then lands just below
// its half and goes down (9 gives 19, where double arithmetic would give 20).
std::int16_t healthHeight(std::int16_t value) {
  constexpr double kOffset = 1.2;
  constexpr double kStep = 0.4;
  return roundToInt16((static_cast<Real>(value) - static_cast<Real>(kOffset)) /
                      static_cast<Real>(kStep));
}

// Indexed by the measure's number less one.
// clang-format off
const std::array<MeasureScale, 4> kMeasureScales = {{
  {&MeasureHistory::miles,  "MILES",  {"60",  "50",  "40",  "30",  "20"},  16,  60,  milesHeight},
  {&MeasureHistory::time,   "TIMES",  {"180", "150", "120", " 90", " 60"}, 54,  180, timeHeight},
  {&MeasureHistory::weight, "WEIGHT", {"175", "170", "165", "160", "155"}, 154, 175, weightHeight},
  {&MeasureHistory::feel,   "HEALTH", {" 10", "  8", "  6", "  4", "  2"}, 2,   10,  healthHeight},
}};
// clang-format on

void writeAt(int row, int column, std::string_view text) {
  TextConsole& console = theConsole();
  console.placeCursor(row, column);
  console.printText(text);
}

}  // namespace

const MeasureScale& measureScale(Measure measure) {
  const int number = static_cast<int>(measure);
  assert(number >= 1 && number <= static_cast<int>(kMeasureScales.size()));
  return kMeasureScales[static_cast<std::size_t>(number - 1)];
}

void drawMeasureScale(Measure measure) {
  const MeasureScale& scale = measureScale(measure);
  for (std::size_t i = 0; i < scale.caption.size(); ++i) {
    writeAt(kCaptionFirstRow + static_cast<int>(i), kCaptionColumn, scale.caption.substr(i, 1));
  }
  for (std::size_t i = 0; i < kTickRows.size(); ++i) {
    writeAt(kTickRows[i], kTickColumn, scale.tickLabels[i]);
  }
}

void drawMeasureBars(Measure measure, DayNumber end) {
  const MeasureScale& scale = measureScale(measure);
  const HistoryTable& table = measureHistory.*scale.table;
  // Each cell its own one-character text, as the chart is specified; the codes are constants in
  // range, so no text is made for them.
  TextConsole& console = theConsole();
  for (int position = 0; position < kWindowLength; ++position) {
    const int column = windowColumn(position);
    const std::int16_t value = historyValue(table, windowEffectiveDay(end, position));
    if (value < scale.lowerLimit) {
      console.printCodeAt(kBottomBarRow, column, kDownArrow);
    } else if (value > scale.upperLimit) {
      console.printCodeAt(kTopRow, column, kUpArrow);
    } else {
      const int height = scale.height(value);
      assert(height >= 0 && height <= kMaxBarHeight);
      for (int i = 1; i <= height; ++i) {
        console.printCodeAt(kBottomBarRow + 1 - i, column, kFullBlock);
      }
    }
  }
}

}  // namespace pk
