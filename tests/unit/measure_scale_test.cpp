// Tests of the measure scales and bars: captions and tick labels, the bar heights with their
// limits, and a whole miles chart.
#include "charts/measure_scale.hpp"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "app/run_state.hpp"
#include "charts/chart_frame.hpp"
#include "charts/chart_window.hpp"
#include "charts/measure_history.hpp"
#include "console/text_console.hpp"
#include "tests/support/screen_picture.hpp"

namespace pk {
namespace {

using test::pictureLines;
using test::screenRow;

// Compares the whole screen with a picture, row by row. Rows past the picture's last line are
// compared with an empty line, so a short picture also demands that nothing was drawn below it. A
// picture of more than kRows lines stops the comparison before any row is checked.
void expectScreen(std::string_view picture) {
  const std::vector<std::string_view> lines = pictureLines(picture);
  ASSERT_LE(lines.size(), static_cast<std::size_t>(kRows));
  for (int row = 1; row <= kRows; ++row) {
    const std::string_view line =
        row <= static_cast<int>(lines.size()) ? lines[static_cast<std::size_t>(row - 1)] : "";
    EXPECT_EQ(theConsole().rowText(row), screenRow(line)) << "row " << row;
  }
}

// The tests draw on the shared console and fill the global measureHistory, so state is reset on
// both sides of each test: before, against what earlier tests left, and after, for tests that do
// not use this fixture.
class MeasureBars : public ::testing::Test {
 protected:
  void SetUp() override { resetRunState(); }
  void TearDown() override { resetRunState(); }
};

using MeasureScaleDrawing = MeasureBars;

TEST(MeasureScale, HealthHeightsComeFromExtendedArithmeticOverDoubleConstants) {
  // Odd feels fall just below their half and go down; 9 gives 19, not 20.
  const int expected[] = {2, 4, 7, 9, 12, 14, 17, 19, 22};
  // The scale rises 2.5 rows per feel, from 2 at feel 2 to 22 at feel 10, so odd feels land on
  // halves. Rounding exact halves to even would give 10 for feel 5 and 20 for feel 9; the expected
  // 9 and 19 tell the two apart. Feels 3 and 7 give 4 and 14 either way.
  for (int feel = 2; feel <= 10; ++feel) {
    EXPECT_EQ(measureScale(Measure::Health).height(static_cast<std::int16_t>(feel)),
              expected[feel - 2])
        << "feel " << feel;
  }
}

// Labels stand five rows apart on rows 1, 6, 11, 16 and 21, and the caption runs down from row 8.
// A bar of height h tops out on row 23 - h, so a bar of 30 miles, 7 high, ends on row 16 beside
// its label.
TEST_F(MeasureScaleDrawing, CaptionAndTickLabelsOfEachMeasure) {
  struct Case {
    Measure measure;
    std::string_view picture;
  };
  const Case cases[] = {
      {Measure::Miles, R"(
       60




       50

     M
     I
     L
     E 40
     S



       30




       20)"},
      {Measure::Time, R"(
       180




       150

     T
     I
     M
     E 120
     S



        90




        60)"},
      {Measure::Weight, R"(
       175




       170

     W
     E
     I
     G 165
     H
     T


       160




       155)"},
      {Measure::Health, R"(
        10




         8

     H
     E
     A
     L   6
     T
     H


         4




         2)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.measure));
    // Needed between cases because expectScreen checks every row: the previous measure's caption
    // would otherwise still be there.
    resetRunState();
    drawMeasureScale(c.measure);
    expectScreen(c.picture);
  }
  // The blanks of a tick label are written, not skipped.
  resetRunState();
  theConsole().placeCursor(21, 8);
  theConsole().printText("XXX");
  drawMeasureScale(Measure::Health);
  // Columns count from 1 but the string from 0, so substr(7, 3) is columns 8 to 10, the cells XXX
  // covered.
  EXPECT_EQ(theConsole().rowText(21).substr(7, 3), "  2");
}

// What a bar column shows besides a height.
constexpr int kDown = -1;
// Both markers are negative, so neither can be mistaken for a height, which runs from 0 to 22.
constexpr int kUp = -2;

// Rows 1 to 22 of a column, from the top.

std::string columnPicture(int column) {
  std::string picture;
  for (int row = 1; row <= 22; ++row) {
    picture += static_cast<char>(theConsole().cell(row, column).character);
  }
  return picture;
}

// Builds what columnPicture should return, index 0 being row 1. Height 3 fills indexes 21, 20 and
// 19, which are rows 22 to 20; height 0 leaves the column blank. The down arrow sits on the bottom
// row and the up arrow on the top one. A result above 22 would index outside the string.
std::string expectedColumn(int result) {
  std::string picture(22, ' ');
  if (result == kDown) {
    picture[21] = static_cast<char>(25);
  } else if (result == kUp) {
    picture[0] = static_cast<char>(24);
  } else {
    for (int i = 0; i < result; ++i) {
      picture[static_cast<std::size_t>(21 - i)] = static_cast<char>(219);
    }
  }
  return picture;
}

TEST_F(MeasureBars, EdgeValuesOfEachMeasure) {
  // Each value with what its column shows: a height, kDown or kUp.
  struct Case {
    Measure measure;
    std::vector<std::int16_t> values;
    std::vector<int> results;
  };
  // Miles rise half a row each, 20 at height 2 and 60 at 22, so 19, 21 and 23 come to 1.5, 2.5 and
  // 3.5 and round to even: 2, 2 and 4. The low limit is separate from the height: 16 miles is a
  // blank column of height 0, while a weight of 153 is already a down arrow.
  const Case cases[] = {
      {Measure::Miles,
       {15, 16, 17, 18, 19, 21, 23, 40, 59, 60, 61, 0, -32768, 32767},
       {kDown, 0, 0, 1, 2, 2, 4, 12, 22, 22, kUp, kDown, kDown, kUp}},
      {Measure::Time,
       {53, 51, 54, 55, 57, 63, 69, 177, 180, 181, 0, -32768, 32767},
       {kDown, kDown, 1, 1, 2, 2, 4, 22, 22, kUp, kDown, kDown, kUp}},
      {Measure::Weight,
       {153, 154, 160, 175, 176, 0, -32768, 32767},
       {kDown, 1, 7, 22, kUp, kDown, kDown, kUp}},
      {Measure::Health,
       {1, 2, 3, 5, 9, 10, 11, 0, -32768, 32767},
       {kDown, 2, 4, 9, 19, 22, kUp, kDown, kDown, kUp}},
  };
  constexpr DayNumber kEnd = 100;
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.measure));
    ASSERT_EQ(c.values.size(), c.results.size());
    resetRunState();
    // The scale's table is a pointer to a member of measureHistory, so this reference writes
    // straight into the global table for that measure.
    HistoryTable& table = measureHistory.*measureScale(c.measure).table;
    // The values repeat across the 21 positions, so the last column gets one too.
    for (int position = 0; position < kWindowLength; ++position) {
      // Tables are indexed by day number: position 0 is day 80 and position 20 is day 100. With 14
      // miles values, position 14 starts again at the first.
      table[static_cast<std::size_t>(kEnd - 20 + position)] =
          c.values[static_cast<std::size_t>(position) % c.values.size()];
    }

    drawMeasureBars(c.measure, kEnd);

    for (int position = 0; position < kWindowLength; ++position) {
      const std::size_t which = static_cast<std::size_t>(position) % c.values.size();
      EXPECT_EQ(columnPicture(windowColumn(position)), expectedColumn(c.results[which]))
          << "value " << c.values[which] << " at position " << position;
    }
    // Nothing between or beside the bar columns, and nothing on rows 23 to 25.
    for (int row = 1; row <= kRows; ++row) {
      for (int column = 1; column <= kColumns; ++column) {
        // Bar columns are 13, 16 and so on to 73, three apart, which makes 21, one for each day of
        // the window.
        const bool barCell = row <= 22 && column >= 13 && column <= 73 && (column - 13) % 3 == 0;
        if (!barCell) {
          ASSERT_EQ(theConsole().cell(row, column).character, ' ') << row << "," << column;
        }
      }
    }
  }
}

TEST_F(MeasureBars, MilesChartOfTheWindowEndingOnDay100) {
  HistoryTable& miles = measureHistory.miles;
  for (int day = 80; day <= 100; ++day) {
    miles[static_cast<std::size_t>(day)] = 30;
  }
  miles[80] = 0;
  miles[81] = 16;
  miles[82] = 19;
  miles[83] = 40;
  miles[84] = 61;
  // Days outside the window are never drawn.
  miles[79] = 61;
  // At 61 either day would show as an up arrow, so a window shifted by one day in either direction
  // changes the first or last column.
  miles[101] = 61;

  drawChartFrame(100);
  drawMeasureScale(Measure::Miles);
  drawMeasureBars(Measure::Miles, 100);

  // In the picture # stands for the block character 219, ^ for the up arrow 24 and v for the down
  // arrow 25. Day 81, with 16 miles, has height 0 and so an empty column.
  expectScreen(R"(
       60 |             ^
          |
          |
          |
          |
       50 |
          |
     M    |
     I    |
     L    |
     E 40 |          #
     S    |          #
          |          #
          |          #
          |          #
       30 |          #     #  #  #  #  #  #  #  #  #  #  #  #  #  #  #  #
          |          #     #  #  #  #  #  #  #  #  #  #  #  #  #  #  #  #
          |          #     #  #  #  #  #  #  #  #  #  #  #  #  #  #  #  #
          |          #     #  #  #  #  #  #  #  #  #  #  #  #  #  #  #  #
          |          #     #  #  #  #  #  #  #  #  #  #  #  #  #  #  #  #
       20 |       #  #     #  #  #  #  #  #  #  #  #  #  #  #  #  #  #  #
          | v     #  #     #  #  #  #  #  #  #  #  #  #  #  #  #  #  #  #
          `-+--+--+--+--+--+--+--+--+--+--+--+--+--+--+--+--+--+--+--+--+-
              *81   *83   *85   *87   *89   *91   *93   *95   *97   *99
                                   JULIAN DAY)");
}

}  // namespace
}  // namespace pk
