// The console model's rules: wrap, fit, line ends and scrolling, tabs, colours, cursor range, key
// poll and stop request, and the run-time error report.
#include "console/text_console.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>

#include "app/run_state.hpp"
#include "console/console_exit.hpp"
#include "console/error_report.hpp"
#include "console/stop_request.hpp"
#include "rules/run_time_error.hpp"
#include "tests/support/raised.hpp"
#include "tests/support/random_changes.hpp"

namespace pk {
namespace {

// Every test works on the one console that theConsole() returns, so its text, colours, cursor and
// queued keys would carry over from test to test. Resetting both before and after lets each test
// start from the same state.
class TextConsoleTest : public ::testing::Test {
 protected:
  void SetUp() override { resetRunState(); }
  void TearDown() override { resetRunState(); }

  // Bound once, when the fixture is built. Several tests call resetRunState() again inside a loop
  // and go on using this reference, so the reset must leave the console object in place.
  TextConsole& console = theConsole();

  // Marks every row with its number so that moves of rows show.
  void numberRows() {
    // The labels are at most five characters long and start in column 1, so none reaches column 80
    // and numbering itself never wraps or scrolls, not even on row 25.
    for (int row = 1; row <= kRows; ++row) {
      console.placeCursor(row, 1);
      console.writeText("row" + std::to_string(row));
    }
  }
  // Six characters hold the longest label and one blank, which keeps "row2  " apart from "row24 ".
  std::string start(int row) { return console.rowText(row).substr(0, 6); }
  void expectCursor(int row, int column) {
    EXPECT_EQ(console.cursorRow(), row);
    EXPECT_EQ(console.cursorColumn(), column);
  }
};

TEST_F(TextConsoleTest, LineEndOnRows23To25) {
  struct Case {
    int row;
    bool scrolls;
  } cases[] = {{23, false}, {24, true}, {25, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.row);
    resetRunState();
    numberRows();
    console.placeCursor(c.row, 5);
    console.endLine();
    // From row 23 the cursor simply moves to row 24. From row 24 or 25, rows 1 to 24 move up by
    // one and the cursor ends on row 24, so a line end never leads onto row 25.
    expectCursor(c.scrolls ? 24 : c.row + 1, 1);
    if (c.scrolls) {
      EXPECT_EQ(start(1), "row2  ");
      EXPECT_EQ(start(23), "row24 ");
      EXPECT_EQ(console.rowText(24), std::string(80, ' '));
    } else {
      EXPECT_EQ(start(1), "row1  ");
      EXPECT_EQ(start(24), "row24 ");
    }
    EXPECT_EQ(start(25), "row25 ");  // row 25 never scrolls
  }
}

TEST_F(TextConsoleTest, WritingColumn80WrapsAndScrollsOnTheLastRows) {
  numberRows();
  console.placeCursor(24, 80);
  console.writeText("x");
  expectCursor(24, 1);
  // The x went into row 24, but the wrap then scrolled that row up, so it is found at the end of
  // row 23. The y below stays where it was written, because row 25 takes no part in the scroll.
  EXPECT_EQ(console.rowText(23).back(), 'x');
  EXPECT_EQ(start(1), "row2  ");

  console.placeCursor(25, 80);
  console.writeText("y");
  expectCursor(24, 1);
  EXPECT_EQ(console.rowText(25).back(), 'y');
  EXPECT_EQ(start(25), "row25 ");

  console.placeCursor(3, 79);
  console.writeText("abc");
  // Index 78 is column 79: a and b fill columns 79 and 80, and c wraps to column 1 of row 4,
  // leaving the cursor in column 2.
  EXPECT_EQ(console.rowText(3).substr(78), "ab");
  EXPECT_EQ(console.rowText(4)[0], 'c');
  expectCursor(4, 2);
}

// What shows the model reads only the rows it says were written: every other row must be the
// cleared blank throughout, through writes, wraps, scrolls in other colours and clears.
TEST_F(TextConsoleTest, RowsNotWrittenHoldTheClearedBlank) {
  console.setUpScreen();
  test::RandomChanges changes(
      4242, kRows, kColumns, 7,
      {[](TextConsole& model, test::RandomChanges& random) {
         // Writing near the bottom with up to 90 characters, more than a row holds, makes wraps
         // and scrolls frequent.
         model.placeCursor(random.pick(23, 25), random.pick(1, kColumns));
         model.printText(std::string(static_cast<std::size_t>(random.pick(0, 90)), 'x'));
       },
       [](TextConsole& model, test::RandomChanges& random) {
         // Only some clears go back to 7 on 0 first. The others blank the screen in the colours
         // then in force, which is why cells are compared with clearedTo() and not with a fixed
         // blank.
         if (random.pick(0, 3) == 0) model.setColors(7, 0);
         model.clearScreen();
       }});
  // Counts unwritten rows over all steps. With 25 rows and 500 steps the most possible is 12500,
  // and the check at the end asks for more than one per step on average.
  int unwritten = 0;
  for (int step = 0; step < 500; ++step) {
    changes.changeSome(console);
    for (int row = 1; row <= kRows; ++row) {
      // Bit row - 1 stands for a row: bit 0 for row 1, bit 24 for row 25.
      if ((console.rowsWritten() & (1u << (row - 1))) != 0) continue;
      ++unwritten;
      for (int column = 1; column <= kColumns; ++column) {
        ASSERT_EQ(console.cell(row, column), console.clearedTo())
            << "step " << step << ", cell " << row << "," << column;
      }
    }
  }
  // The mark must also leave rows out, or the renderer gains nothing.
  EXPECT_GT(unwritten, 500);
}

TEST_F(TextConsoleTest, ControlCodes) {
  console.placeCursor(2, 1);
  // The literal is split because a hex escape takes every hex digit that follows: "\x1dc" would be
  // read as one escape, not as code 1d and the letter c.
  console.writeText(
      "ab\x1d"
      "c");  // cursor left, then c over b
  EXPECT_EQ(start(2), "ac    ");
  console.placeCursor(3, 1);
  console.writeText("\x1d");  // column 1 goes to column 80 of the row above
  expectCursor(2, 80);
  console.placeCursor(1, 1);
  console.writeText("\x1d");  // nothing left of (1, 1)
  expectCursor(1, 1);
  // Carriage return and line feed each end the line by themselves, so the three letters land in
  // column 1 of rows 1, 2 and 3.
  console.writeText("a\rb\nc");
  EXPECT_EQ(console.rowText(1)[0], 'a');
  EXPECT_EQ(console.rowText(2)[0], 'b');
  EXPECT_EQ(console.rowText(3)[0], 'c');
  console.placeCursor(5, 1);
  console.writeText(std::string("\x07\x09\x0b\x0c\x1c\x1e\x1f", 7));  // never written
  expectCursor(5, 1);
  // The length is given because the text starts with a zero byte, where a plain C string would
  // end.
  console.writeText(std::string("\x00\x01\x08\xdb", 4));  // glyphs like any other
  EXPECT_EQ(console.rowText(5).substr(0, 4), std::string("\x00\x01\x08\xdb", 4));
}

TEST_F(TextConsoleTest, PrintFitRule) {
  console.placeCursor(5, 77);
  console.printText("abcde");  // would pass column 80: starts on the next row
  EXPECT_EQ(console.rowText(6).substr(0, 5), "abcde");
  EXPECT_EQ(console.rowText(5).substr(76), "    ");
  console.placeCursor(8, 77);
  console.printText("abcd");  // ends exactly in column 80, then wraps
  EXPECT_EQ(console.rowText(8).substr(76), "abcd");
  expectCursor(9, 1);
  console.placeCursor(10, 80);
  // An empty text moves nothing, not even from column 80, where any character would cause a wrap.
  console.printText("");
  expectCursor(10, 80);
}

TEST_F(TextConsoleTest, TabTo) {
  struct Case {
    // Targets outside 1 to 80 are brought into range: 0 and 257 act as column 1, and 90 as column
    // 10. A target left of the cursor is reached on the next row, so going from 12 to 10 blanks
    // columns 1 to 9 of row 6 and leaves the rest of row 5 alone.
    int from, n, row, column, blanks;
  } cases[] = {
      {1, 10, 5, 10, 9}, {10, 10, 5, 10, 0}, {12, 10, 6, 10, 9},
      {1, 0, 5, 1, 0},   {1, 257, 5, 1, 0},  {1, 90, 5, 10, 9},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "from " << c.from << " tab " << c.n);
    resetRunState();
    // A blank written by the tab has the same character as an untouched cell, so the background
    // colour is what makes the written ones countable.
    console.setColors(std::nullopt, 1);
    console.placeCursor(5, c.from);
    console.tabTo(c.n);
    expectCursor(c.row, c.column);
    int blueBlanks = 0;
    for (int row = 5; row <= 6; ++row) {
      for (int column = 1; column <= kColumns; ++column) {
        if (console.cell(row, column).background == 1) ++blueBlanks;
      }
    }
    EXPECT_EQ(blueBlanks, c.blanks);
  }
}

TEST_F(TextConsoleTest, ColoursAndBlink) {
  // 18 is 16 + 2, which gives foreground 2 with blink. Background 9 is 8 + 1 and is stored as 1.
  console.setColors(18, 9);
  console.writeText("a");
  const Cell& cell = console.cell(1, 1);
  EXPECT_EQ(cell.foreground, 2);
  EXPECT_TRUE(cell.blink);
  EXPECT_EQ(cell.background, 1);
  console.setColors(std::nullopt, 3);  // foreground and blink kept
  console.writeText("b");
  EXPECT_TRUE(console.cell(1, 2).blink);
  EXPECT_EQ(console.cell(1, 2).background, 3);
  console.setColors(7, std::nullopt);
  console.clearScreen();
  // The clear fills with the current colours: setting foreground 7 ended the blink, while
  // background 3 was kept from the earlier call.
  EXPECT_EQ(console.cell(25, 80), (Cell{' ', 7, 3, false}));
  expectCursor(1, 1);
}

TEST_F(TextConsoleTest, OutOfRangeArgumentsAreError5) {
  auto expectError5 = [](const std::function<void()>& operation) {
    EXPECT_EQ(test::raisedBy(operation).first, 5);
  };
  // std::nullopt leaves an argument out, so each call puts a single value to the test, here the
  // ones just outside rows 1 to 25 and columns 1 to 80.
  expectError5([&] { console.placeCursor(0, std::nullopt); });
  expectError5([&] { console.placeCursor(26, std::nullopt); });
  expectError5([&] { console.placeCursor(std::nullopt, 0); });
  expectError5([&] { console.placeCursor(std::nullopt, 81); });
  expectError5([&] { console.setColors(32, std::nullopt); });
  expectError5([&] { console.setColors(std::nullopt, 16); });
  expectError5([&] { console.setColors(-1, std::nullopt); });
  expectError5([] { TextConsole::characterText(256); });
  expectError5([] { TextConsole::characterText(-1); });
  console.placeCursor(25, 80);
  expectCursor(25, 80);
  EXPECT_EQ(TextConsole::characterText(219), "\xdb");
}

TEST_F(TextConsoleTest, SetUpScreenSwitchesOnce) {
  console.setColors(10, 1);
  console.writeText("x");
  // The first call clears the x and puts the colours back to 7 on 0.
  console.setUpScreen();
  EXPECT_TRUE(console.inTextMode());
  EXPECT_EQ(console.foreground(), 7);
  EXPECT_EQ(console.background(), 0);
  EXPECT_EQ(console.cell(1, 1), (Cell{' ', 7, 0, false}));
  console.setColors(10, 0);
  console.setUpScreen();  // later calls change nothing, not even the colours
  EXPECT_EQ(console.foreground(), 10);
}

TEST_F(TextConsoleTest, PollKeyResults) {
  EXPECT_EQ(console.pollKey(), "");
  console.keyQueue().push_back(characterKey('a'));
  console.keyQueue().push_back(extendedKey(scan::kLeft));
  console.keyQueue().push_back(characterKey('b'));
  EXPECT_EQ(console.pollKey(), "a");
  // An extended key is polled as two characters, a zero byte and then its scan code, here K.
  // waitKey gives back the key itself instead of text.
  EXPECT_EQ(console.pollKey(), std::string("\0K", 2));
  EXPECT_EQ(console.waitKey(), characterKey('b'));
}

TEST_F(TextConsoleTest, StopRequestCheckPoints) {
  // Acting on a stop request also clears the flag and drops the waiting keys, so each later case
  // must fill the queue and set the flag again.
  auto expectStop = [&](auto operation) {
    try {
      operation();
      ADD_FAILURE() << "stop request not acted on";
    } catch (const ConsoleExit& exit) {
      EXPECT_EQ(exit.cause, ConsoleExit::Cause::StopRequest);
    }
    EXPECT_FALSE(stopRequest.load());
    EXPECT_TRUE(console.keyQueue().empty());
  };
  // Not looked at by writeText, nor by pollKey on an empty queue.
  stopRequest.store(true);
  console.writeText("a");
  EXPECT_EQ(console.pollKey(), "");
  EXPECT_TRUE(stopRequest.load());

  expectStop([&] { console.printText("b"); });
  EXPECT_EQ(console.rowText(1).substr(0, 2), "a ");  // nothing of the text printed

  // pollKey looks at the request only when a key is waiting, so the queue must not be empty here.
  console.keyQueue().assign({characterKey('x'), characterKey('y')});
  stopRequest.store(true);
  expectStop([&] { console.pollKey(); });

  console.keyQueue().assign({characterKey('x')});
  stopRequest.store(true);
  expectStop([&] { console.waitKey(); });
}

TEST_F(TextConsoleTest, NoKeySourceMeansEndOfInput) {
  try {
    // With an empty queue and nothing to supply keys, waiting could never end, so waitKey throws
    // instead.
    console.waitKey();
    ADD_FAILURE() << "waitKey returned without a key";
  } catch (const ConsoleExit& exit) {
    EXPECT_EQ(exit.cause, ConsoleExit::Cause::EndOfInput);
  }
}

TEST_F(TextConsoleTest, RunTimeErrorReport) {
  // A number that is not negative gets a blank in place of the sign, and every number is followed
  // by a blank. This is why the report has two blanks after the 6: one ends the number, the other
  // begins " at".
  EXPECT_EQ(numberForm(6), " 6 ");
  EXPECT_EQ(numberForm(0), " 0 ");
  EXPECT_EQ(numberForm(-12), "-12 ");
  EXPECT_EQ((RunTimeError{6, 728}.report()), "Error 6  at pgm-ctr: 728 ");
  EXPECT_EQ((RunTimeError{6, 728}.report()).size(), 25u);

  struct Case {
    int row;
    int reportRow;
  } cases[] = {{10, 11}, {24, 24}, {25, 24}};
  // The cursor is left in column 40, so the report must first end that line. From row 10 this
  // leads to row 11; from rows 24 and 25 it scrolls, and the report stands on row 24.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.row);
    resetRunState();
    numberRows();
    // Blinking 10 on 5 differs from the 7 on 0 expected below, which shows that the report sets
    // its own colours.
    console.setColors(26, 5);
    console.placeCursor(c.row, 40);
    const std::optional<RunTimeError> error =
        test::errorRaisedBy([] { raiseRunTimeError(6, 728); });
    // Stops the test on an empty result, since the lines below dereference it.
    ASSERT_TRUE(error) << "raiseRunTimeError returned";
    EXPECT_EQ(error->number, 6);
    EXPECT_EQ(error->location, 728);
    // Raising touches no screen; the report shows where the error is caught.
    EXPECT_EQ(console.rowText(c.row).substr(0, 5), start(c.row).substr(0, 5));
    showErrorReport(console, *error);
    EXPECT_EQ(console.rowText(c.reportRow).substr(0, 26), "Error 6  at pgm-ctr: 728  ");
    EXPECT_EQ(console.cell(c.reportRow, 1), (Cell{'E', 7, 0, false}));
    EXPECT_EQ(start(25), "row25 ");
    // Row 1 holding "row2" means exactly one scroll; a second would bring up "row3" and lift the
    // report to row 23.
    if (c.row >= 24) {
      EXPECT_EQ(start(1), "row2  ");
    }
  }
}

}  // namespace
}  // namespace pk
