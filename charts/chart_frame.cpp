// Draws the chart frame: vertical axis, horizontal axis with its tick marks, "JULIAN DAY" and the
// labels of every second day.
#include "charts/chart_frame.hpp"

#include <cassert>
#include <string>
#include <string_view>

#include "charts/chart_window.hpp"
#include "console/text_console.hpp"

namespace pk {

namespace {

constexpr int kAxisColumn = 11;
constexpr int kAxisRow = 23;  // the horizontal axis; the bars stand on rows 1 to 22
constexpr int kLabelRow = 24;
constexpr int kTitleRow = 25;
constexpr int kTitleColumn = 36;
constexpr int kLabelCount = 10;

constexpr std::uint8_t kVerticalTee = 195;  // ├
constexpr std::uint8_t kCorner = 192;       // └
constexpr std::uint8_t kHorizontal = 196;   // ─
constexpr std::uint8_t kDownTee = 194;      // ┬

void writeAt(int row, int column, std::string_view text) {
  TextConsole& console = theConsole();
  console.placeCursor(row, column);
  console.printText(text);
}

// A one-character text of a constant code, which needs no text made for it.
void writeCode(std::uint8_t code) {
  theConsole().printCode(code);
}

// Three characters, right-aligned, asterisks where the digits leave room: "**7", "*81", "109".
// Effective days lie between 1 and 433, so three places always suffice.
std::string dayLabelText(int day) {
  assert(day >= 1 && day <= 999);
  const std::string digits = std::to_string(day);
  return std::string(3 - digits.size(), '*') + digits;
}

}  // namespace

void drawChartFrame(DayNumber end) {
  TextConsole& console = theConsole();
  console.clearScreen();

  for (int row = 1; row < kAxisRow; ++row)
    console.printCodeAt(row, kAxisColumn, kVerticalTee);

  // The corner, then one ─┬─ per window position; the ┬ lands under each window column.
  console.printCodeAt(kAxisRow, kAxisColumn, kCorner);
  for (int position = 0; position < kWindowLength; ++position) {
    writeCode(kHorizontal);
    writeCode(kDownTee);
    writeCode(kHorizontal);
  }

  writeAt(kTitleRow, kTitleColumn, "JULIAN DAY");

  // Right to left: label i names the day of window position 19 - 2i, centred under its column.
  for (int i = 0; i < kLabelCount; ++i) {
    const int position = kWindowLength - 2 - 2 * i;
    writeAt(kLabelRow, windowColumn(position) - 1, dayLabelText(windowEffectiveDay(end, position)));
  }
}

}  // namespace pk
