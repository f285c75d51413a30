// The renderer's frames fed into a real terminal emulator (libvterm): after every frame the
// emulator's screen must equal the model cell by cell, colours and cursor included, and the bytes
// must stay small for the frames that matter.
#include "terminal/renderer.hpp"

#include <gtest/gtest.h>

#include <string>

#include "terminal/cp437.hpp"
#include "tests/support/random_changes.hpp"
#include "tests/support/utf8.hpp"
#include "tests/support/vt_screen.hpp"

namespace pk {
namespace {

// Compares every cell of the emulator's screen with the model, colours and cursor included; a
// blank's foreground does not show, so only its background counts.
void expectShows(const test::VtScreen& screen, const TextConsole& model) {
  for (int row = 1; row <= screen.rows(); ++row) {
    for (int column = 1; column <= kColumns; ++column) {
      const Cell& want = model.cell(row, column);
      const test::VtCell got = screen.cell(row, column);
      const bool blank = want.character == ' ' || want.character == 0 || want.character == 255;
      const char32_t wantChar =
          blank ? U' ' : test::decodeOneUtf8(cp437Utf8(want.character)).value_or(U'?');
      ASSERT_EQ(got.ch, wantChar) << "cell " << row << "," << column;
      ASSERT_EQ(got.bg, want.background) << "cell " << row << "," << column;
      if (!blank) {
        ASSERT_EQ(got.fg, want.foreground) << "cell " << row << "," << column;
        ASSERT_EQ(got.blink, want.blink) << "cell " << row << "," << column;
      }
    }
  }
  if (model.cursorRow() > screen.rows()) {
    // A cursor on the row the terminal does not have stays hidden.
    ASSERT_FALSE(screen.cursorVisible());
    return;
  }
  ASSERT_EQ(screen.cursorVisible(), model.cursorVisible());
  if (model.cursorVisible()) {
    ASSERT_EQ(screen.cursor(), (std::pair{model.cursorRow(), model.cursorColumn()}));
  }
}

// The bytes as a terminal that leaves the cursor where it is when the scroll region is set (the
// emulator homes it) would take them: each region setting wrapped in a cursor save and restore.
std::string keepingCursorOnRegion(const std::string& bytes) {
  std::string out;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (bytes.compare(i, 2, "\x1b[") == 0) {
      const std::size_t end = bytes.find_first_not_of("0123456789;", i + 2);
      if (end != std::string::npos && bytes[end] == 'r') {
        out +=
            "\x1b"
            "7";  // DECSC
        out += bytes.substr(i, end + 1 - i);
        out +=
            "\x1b"
            "8";  // DECRC
        i = end;
        continue;
      }
    }
    out += bytes[i];
  }
  return out;
}

class RendererTest : public ::testing::Test {
 protected:
  void SetUp() override {
    emulator.feed(std::string(kEnterFullScreen));
    model.setUpScreen();
  }
  // Renders one frame into the emulator and checks it; returns the bytes it took.
  std::string frame() {
    std::string bytes;
    renderer.render(model, model.takeScrolls(), bytes);
    emulator.feed(keepsCursorOnRegion ? keepingCursorOnRegion(bytes) : bytes);
    expectShows(emulator, model);
    return bytes;
  }

  TextConsole model;
  Renderer renderer;
  bool keepsCursorOnRegion = false;  // the emulator as a terminal that does not home the cursor
  test::VtScreen emulator{kRows, kColumns};
};

TEST_F(RendererTest, MenuLikeScreenAndNothingChanged) {
  model.setColors(10, 0);
  model.placeCursor(8, 25);
  model.printText("PACEKEEPERLEDGER PROGRAM");
  model.setColors(2, std::nullopt);
  model.placeCursor(20, 1);
  model.writeText("Type first letter of desired function.  ");
  model.setCursorVisible(true);
  const std::size_t first = frame().size();
  EXPECT_LT(first, 24u + 40u + 60u);
  EXPECT_EQ(frame(), "");  // an unchanged model sends nothing
  model.writeText("x");
  EXPECT_EQ(frame(), "x");  // an echoed character is the character alone
}

TEST_F(RendererTest, ScrollUsesTheTerminalsScrollRegion) {
  for (int row = 1; row <= kRows; ++row) {
    model.placeCursor(row, 1);
    model.writeText("line " + std::to_string(row) + " with some text to make a repaint cost");
  }
  frame();
  model.placeCursor(24, 1);
  model.endLine();
  model.endLine();
  model.writeText("new");
  const std::size_t scrolled = frame().size();
  EXPECT_LT(scrolled, 40u);
}

// The ways the renderer reaches a cell, each where it is the shortest; the terminal's own check
// (the emulator's cursor) runs for every one.
TEST_F(RendererTest, CursorMovesTakeTheCheapestForm) {
  struct Case {
    int fromRow, fromColumn, toRow, toColumn;
    std::string_view bytes;
  };
  const Case cases[] = {
      {5, 10, 5, 10, ""},              // none
      {5, 10, 5, 1, "\r"},             // carriage return
      {5, 10, 6, 1, "\n\r"},           // line feed and return
      {5, 10, 7, 10, "\n\n"},          // line feeds keep the column
      {5, 10, 4, 10, "\x1bM"},         // reverse index, one row up
      {5, 10, 5, 9, "\b"},             // backspace
      {5, 10, 5, 20, "\x1b[10C"},      // forward
      {5, 10, 5, 3, "\x1b[7D"},        // back
      {5, 10, 20, 10, "\x1b[15B"},     // down, same column
      {5, 10, 2, 10, "\x1b[3A"},       // up, same column
      {5, 10, 20, 1, "\x1b[20H"},      // absolute, column 1 left out
      {5, 10, 1, 1, "\x1b[H"},         // home
      {5, 10, 20, 70, "\x1b[20;70H"},  // absolute, when nothing relative is shorter
  };
  model.setCursorVisible(true);
  frame();
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.bytes));
    model.placeCursor(c.fromRow, c.fromColumn);
    frame();
    model.placeCursor(c.toRow, c.toColumn);
    const std::string bytes = frame();
    EXPECT_EQ(bytes, c.bytes);
  }
}

// A short stretch of unchanged cells is sent again where that is shorter than moving past it,
// here the two blanks that end a prompt.
TEST_F(RendererTest, RewritesShortStretchesInsteadOfMoving) {
  model.setCursorVisible(true);
  frame();
  model.writeText("ab  ");
  const std::string bytes = frame();
  EXPECT_EQ(bytes, "ab  ");
}

// Colours go out only when they change: the same pen sends none, a changed foreground one short
// SGR, and blanks, whose foreground does not show, none at all.
TEST_F(RendererTest, ColoursAreSentOnlyWhenTheyChange) {
  model.setColors(2, 0);
  model.writeText("green");
  frame();
  auto sgrCount = [](const std::string& bytes) {
    std::size_t count = 0;
    for (std::size_t at = bytes.find("\x1b["); at != std::string::npos;
         at = bytes.find("\x1b[", at + 1)) {
      const std::size_t end = bytes.find_first_not_of("0123456789;", at + 2);
      if (end != std::string::npos && bytes[end] == 'm') ++count;
    }
    return count;
  };
  struct Case {
    int foreground;
    std::string_view text;
    std::size_t sgrs;
    std::string_view sgr;
  };
  const Case cases[] = {
      {2, " more", 0, ""},
      {10, " light", 1, "\x1b[92m"},
      {7, "   ", 0, ""},        // blanks in another foreground look the same
      {26, "!", 1, "\x1b[5m"},  // blinking light green: the pen is still light green
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.text));
    model.setColors(c.foreground, std::nullopt);
    model.writeText(c.text);
    const std::string bytes = frame();
    EXPECT_EQ(sgrCount(bytes), c.sgrs);
    EXPECT_TRUE(c.sgr.empty() || bytes.find(c.sgr) != std::string::npos) << bytes;
  }
}

// Scrolling rows 1 to 24 uses the region and paints only the new rows: a few rows by line feeds
// on the region's bottom row, many by scroll-up; either way a small part of a repaint.
TEST_F(RendererTest, ScrolledFramesPaintOnlyWhatIsNew) {
  struct Case {
    int rows;
    std::string_view scroll;
  };
  const Case cases[] = {{2, "\x1b[24H\n\n"}, {10, "\x1b[10S"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rows);
    model.clearScreen();
    for (int row = 1; row <= kRows; ++row) {
      model.placeCursor(row, 1);
      model.writeText("row " + std::to_string(row) + " holds text that a repaint would send again");
    }
    frame();
    model.placeCursor(24, 1);
    for (int i = 0; i < c.rows; ++i)
      model.endLine();
    model.writeText("new");
    Renderer fresh;
    std::string repaint;
    fresh.render(model, 0, repaint);
    const std::string bytes = frame();
    EXPECT_NE(bytes.find(c.scroll), std::string::npos) << bytes;
    EXPECT_LT(bytes.size() * 4, repaint.size()) << bytes;
  }
}

// Setting the scroll region homes the cursor on xterm but not on every terminal: no frame may rely
// on it, neither the scrolled ones nor the repaint after the terminal's contents were lost.
TEST_F(RendererTest, NoFrameReliesOnTheRegionHomingTheCursor) {
  keepsCursorOnRegion = true;
  struct Case {
    int rows;  // 0: a repaint of the whole screen
    std::string_view region;
  };
  const Case cases[] = {{2, "\x1b[1;24r"}, {10, "\x1b[1;24r"}, {0, "\x1b[r"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rows);
    renderer.invalidate();  // each case sets the region anew
    model.clearScreen();
    for (int row = 1; row <= kRows; ++row) {
      model.placeCursor(row, 1);
      model.writeText("row " + std::to_string(row) + " holds text that a repaint would send again");
    }
    // The terminal's cursor far from home when the region is set.
    model.setCursorVisible(true);
    model.placeCursor(12, 40);
    frame();
    if (c.rows == 0) {
      // The terminal's contents lost, and the rows above the cursor to be blank.
      renderer.invalidate();
      model.clearScreen();
      model.placeCursor(20, 1);
      model.writeText("after");
    } else {
      model.placeCursor(24, 1);
      for (int i = 0; i < c.rows; ++i)
        model.endLine();
      model.writeText("new");
    }
    const std::string bytes = frame();
    EXPECT_NE(bytes.find(c.region), std::string::npos) << bytes;
  }
}

TEST_F(RendererTest, CodePage437GlyphsAndColours) {
  for (int code = 0; code < 256; ++code) {
    model.setColors(code % 32, code / 32);
    model.placeCursor(1 + code / 80, 1 + code % 80);
    model.writeText(std::string(1, static_cast<char>(code)));
  }
  frame();
  model.clearScreen();
  frame();
}

TEST_F(RendererTest, RandomFramesStayExact) {
  // Printed runs and tabs as well, tabs also outside the screen.
  test::RandomChanges changes(
      12345, kRows, kColumns, 15,
      {[](TextConsole& model, test::RandomChanges& random) {
         model.printText(std::string(static_cast<std::size_t>(random.pick(0, 30)), 'q'));
       },
       [](TextConsole& model, test::RandomChanges& random) { model.tabTo(random.pick(-5, 300)); }});
  for (int step = 0; step < 400; ++step) {
    changes.changeSome(model);
    SCOPED_TRACE(step);
    frame();
    if (HasFatalFailure()) return;
    if (changes.pick(0, 50) == 0) renderer.invalidate();
  }
}

// On a terminal of 24 rows the model's row 25 is never sent: rows 1 to 24 stay exact through
// scrolls, clears and repaints, and nothing written for row 25 lands on row 24.
TEST(RendererOn24Rows, RandomFramesStayExactWithoutRow25) {
  test::VtScreen emulator{kScrollRows, kColumns};
  emulator.feed(std::string(kEnterFullScreen));
  TextConsole model;
  model.setUpScreen();
  Renderer renderer;
  renderer.setShownRows(kScrollRows);
  test::RandomChanges changes(
      777, kRows, kColumns, 15,
      {[](TextConsole& m, test::RandomChanges&) {
         m.placeCursor(25, 30);
         m.printText("JULIAN DAY");
       },
       [](TextConsole& m, test::RandomChanges& random) {
         m.printText(std::string(static_cast<std::size_t>(random.pick(0, 30)), 'q'));
       }});
  for (int step = 0; step < 400; ++step) {
    changes.changeSome(model);
    SCOPED_TRACE(step);
    std::string bytes;
    renderer.render(model, model.takeScrolls(), bytes);
    emulator.feed(bytes);
    expectShows(emulator, model);
    if (::testing::Test::HasFatalFailure()) return;
    if (changes.pick(0, 50) == 0) renderer.invalidate();
  }
}

}  // namespace
}  // namespace pk
