// Tests of the chart frame: the finished frame for one end day and the day labels under the axis.
#include "charts/chart_frame.hpp"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "app/run_state.hpp"
#include "console/console_exit.hpp"
#include "console/stop_request.hpp"
#include "console/text_console.hpp"
#include "tests/support/screen_picture.hpp"

namespace pk {
namespace {

using test::screenRow;

// Draws the chart frame on the run's one console and compares what the console then holds, a whole
// row at a time, with pictures of the expected rows. One test checks a complete frame and its
// colours, one runs the day labels through ordinary, wrapping and extreme end days, and one raises
// the stop request first to see the drawing break off. Console and stop request outlive a single
// test, so the run state is reset before and after each.
class ChartFrame : public ::testing::Test {
 protected:
  void SetUp() override { resetRunState(); }
  void TearDown() override { resetRunState(); }
};

TEST_F(ChartFrame, FinishedFrameFillsOnlyTheAxesTheLabelsAndTheTitle) {
  TextConsole& console = theConsole();
  console.setColors(2, 0);
  console.placeCursor(5, 40);
  console.printText("left over from the prompt");  // the frame starts from a cleared screen

  drawChartFrame(100);

  for (int row = 1; row <= 22; ++row) {
    EXPECT_EQ(console.rowText(row), screenRow("          |")) << "row " << row;
  }
  EXPECT_EQ(
      console.rowText(23),
      screenRow("          `-+--+--+--+--+--+--+--+--+--+--+--+--+--+--+--+--+--+--+--+--+-"));
  // Ticks stand three columns apart and labels six, so every second tick has one: *81 fills
  // columns 15 to 17, its middle under the tick in column 16.
  EXPECT_EQ(console.rowText(24),
            screenRow("              *81   *83   *85   *87   *89   *91   *93   *95   *97   *99"));
  EXPECT_EQ(console.rowText(25), screenRow("                                   JULIAN DAY"));

  // No colours of its own: everything, blanks included, in those current when it started.
  for (int row = 1; row <= kRows; ++row) {
    for (int column = 1; column <= kColumns; ++column) {
      ASSERT_EQ(console.cell(row, column).foreground, 2) << row << "," << column;
      ASSERT_EQ(console.cell(row, column).background, 0) << row << "," << column;
    }
  }
}

// Labels run from end - 19 to end - 1 in steps of two, and a number below 1 gets 365 added. End
// day 10 starts at -9, shown as 356, and goes from 364 on to 1; end day 19 starts at 0, shown as
// 365. Numbers above 365 stay as they are, as 366 does for end day 367.
TEST_F(ChartFrame, DayLabelsNameEverySecondDayAndWrapBeforeJanuaryFirst) {
  struct Case {
    int end;
    const char* labels;
  };
  const Case cases[] = {
      {1, "              347   349   351   353   355   357   359   361   363   365"},
      {10, "              356   358   360   362   364   **1   **3   **5   **7   **9"},
      {19, "              365   **2   **4   **6   **8   *10   *12   *14   *16   *18"},
      {20, "              **1   **3   **5   **7   **9   *11   *13   *15   *17   *19"},
      {100, "              *81   *83   *85   *87   *89   *91   *93   *95   *97   *99"},
      {110, "              *91   *93   *95   *97   *99   101   103   105   107   109"},
      {367, "              348   350   352   354   356   358   360   362   364   366"},
      // The extremes that date text can give.
      {-9, "              337   339   341   343   345   347   349   351   353   355"},
      {0, "              346   348   350   352   354   356   358   360   362   364"},
      {433, "              414   416   418   420   422   424   426   428   430   432"},
  };
  for (const Case& c : cases) {
    resetRunState();
    drawChartFrame(static_cast<DayNumber>(c.end));
    EXPECT_EQ(theConsole().rowText(24), screenRow(c.labels)) << "end day " << c.end;
  }
}

// The X printed beforehand has to be gone as well, so the request takes effect after the clearing
// and before any text of the frame shows.
TEST_F(ChartFrame, BreakKeyStopsTheDrawingAtItsFirstText) {
  theConsole().placeCursor(3, 3);
  theConsole().printText("X");
  stopRequest.store(true);

  EXPECT_THROW(drawChartFrame(100), ConsoleExit);

  // Leaving through the exception also takes the request back.
  EXPECT_FALSE(stopRequest.load());
  for (int row = 1; row <= kRows; ++row) {
    EXPECT_EQ(theConsole().rowText(row), screenRow("")) << "row " << row;
  }
}

}  // namespace
}  // namespace pk
