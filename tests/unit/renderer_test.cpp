// The renderer's frames fed into a real terminal emulator (libvterm): after every frame the
// emulator's screen must equal the model cell by cell, colours and cursor included, and the bytes
// must stay small for the frames that matter.
#include "terminal/renderer.hpp"

#include <gtest/gtest.h>
#include <vterm.h>

#include <random>
#include <string>

#include "terminal/cp437.hpp"

namespace pk {
namespace {

// PC colour numbers as the emulator's indexed ANSI colours.
constexpr int kAnsiOfPc[8] = {0, 4, 2, 6, 1, 5, 3, 7};

std::uint32_t codePoint(std::string_view utf8) {
  const auto b0 = static_cast<std::uint8_t>(utf8[0]);
  if (b0 < 0x80) return b0;
  int length = b0 >= 0xF0 ? 4 : b0 >= 0xE0 ? 3 : 2;
  std::uint32_t value = b0 & (0x3F >> (length - 1));
  for (int i = 1; i < length; ++i)
    value = (value << 6) | (static_cast<std::uint8_t>(utf8[i]) & 0x3F);
  return value;
}

class Emulator {
 public:
  Emulator() : vt_(vterm_new(kRows, kColumns)) {
    vterm_set_utf8(vt_, 1);
    screen_ = vterm_obtain_screen(vt_);
    static VTermScreenCallbacks callbacks{};
    callbacks.movecursor = [](VTermPos pos, VTermPos, int visible, void* user) {
      auto* self = static_cast<Emulator*>(user);
      self->cursor_ = pos;
      self->cursorVisible_ = visible != 0;
      return 1;
    };
    callbacks.settermprop = [](VTermProp prop, VTermValue* value, void* user) {
      if (prop == VTERM_PROP_CURSORVISIBLE)
        static_cast<Emulator*>(user)->cursorVisible_ = value->boolean;
      return 1;
    };
    vterm_screen_set_callbacks(screen_, &callbacks, this);
    vterm_screen_reset(screen_, 1);
  }
  ~Emulator() { vterm_free(vt_); }

  void feed(const std::string& bytes) { vterm_input_write(vt_, bytes.data(), bytes.size()); }

  // Compares every cell; a blank's foreground does not show, so only its background counts.
  void expectShows(const TextConsole& model) {
    for (int row = 1; row <= kRows; ++row) {
      for (int column = 1; column <= kColumns; ++column) {
        const Cell& want = model.cell(row, column);
        VTermScreenCell got{};
        vterm_screen_get_cell(screen_, VTermPos{row - 1, column - 1}, &got);
        const bool blank = want.character == ' ' || want.character == 0 || want.character == 255;
        const std::uint32_t wantChar = blank ? ' ' : codePoint(cp437Utf8(want.character));
        const std::uint32_t gotChar = got.chars[0] == 0 ? ' ' : got.chars[0];
        ASSERT_EQ(gotChar, wantChar) << "cell " << row << "," << column;
        ASSERT_TRUE(VTERM_COLOR_IS_INDEXED(&got.bg)) << "cell " << row << "," << column;
        ASSERT_EQ(got.bg.indexed.idx, kAnsiOfPc[want.background])
            << "cell " << row << "," << column;
        if (!blank) {
          ASSERT_TRUE(VTERM_COLOR_IS_INDEXED(&got.fg));
          const int fg = want.foreground;
          ASSERT_EQ(got.fg.indexed.idx, fg < 8 ? kAnsiOfPc[fg] : 8 + kAnsiOfPc[fg - 8])
              << "cell " << row << "," << column;
          ASSERT_EQ(got.attrs.blink != 0, want.blink) << "cell " << row << "," << column;
        }
      }
    }
    ASSERT_EQ(cursorVisible_, model.cursorVisible());
    if (model.cursorVisible()) {
      ASSERT_EQ(cursor_.row + 1, model.cursorRow());
      ASSERT_EQ(cursor_.col + 1, model.cursorColumn());
    }
  }

 private:
  VTerm* vt_;
  VTermScreen* screen_;
  VTermPos cursor_{0, 0};
  bool cursorVisible_ = true;
};

class RendererTest : public ::testing::Test {
 protected:
  void SetUp() override {
    emulator.feed(std::string(kEnterFullScreen));
    model.setUpScreen();
  }
  // Renders one frame into the emulator and checks it; returns its size in bytes.
  std::size_t frame() {
    std::string bytes;
    renderer.render(model, bytes);
    emulator.feed(bytes);
    emulator.expectShows(model);
    return bytes.size();
  }

  TextConsole model;
  Renderer renderer;
  Emulator emulator;
};

TEST_F(RendererTest, MenuLikeScreenAndNothingChanged) {
  model.setColors(10, 0);
  model.placeCursor(8, 25);
  model.printText("PACEKEEPERLEDGER PROGRAM");
  model.setColors(2, std::nullopt);
  model.placeCursor(20, 1);
  model.writeText("Type first letter of desired function.  ");
  model.setCursorVisible(true);
  const std::size_t first = frame();
  EXPECT_LT(first, 24u + 40u + 60u);
  EXPECT_EQ(frame(), 0u);  // an unchanged model sends nothing
  model.writeText("x");
  EXPECT_EQ(frame(), 1u);  // an echoed character is the character alone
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
  const std::size_t scrolled = frame();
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
    std::string bytes;
    renderer.render(model, bytes);
    emulator.feed(bytes);
    emulator.expectShows(model);
    EXPECT_EQ(bytes, c.bytes);
  }
}

// A short stretch of unchanged cells is sent again where that is shorter than moving past it,
// here the two blanks that end a prompt.
TEST_F(RendererTest, RewritesShortStretchesInsteadOfMoving) {
  model.setCursorVisible(true);
  frame();
  model.writeText("ab  ");
  std::string bytes;
  renderer.render(model, bytes);
  emulator.feed(bytes);
  emulator.expectShows(model);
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
    std::string bytes;
    renderer.render(model, bytes);
    emulator.feed(bytes);
    emulator.expectShows(model);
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
    TextConsole copy = model;
    Renderer fresh;
    std::string repaint;
    fresh.render(copy, repaint);
    std::string bytes;
    renderer.render(model, bytes);
    emulator.feed(bytes);
    emulator.expectShows(model);
    EXPECT_NE(bytes.find(c.scroll), std::string::npos) << bytes;
    EXPECT_LT(bytes.size() * 4, repaint.size()) << bytes;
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
  std::mt19937 random(12345);
  auto pick = [&random](int low, int high) {
    return std::uniform_int_distribution<int>(low, high)(random);
  };
  for (int step = 0; step < 400; ++step) {
    const int operations = pick(1, 12);
    for (int i = 0; i < operations; ++i) {
      switch (pick(0, 7)) {
        case 0:
          model.placeCursor(pick(1, kRows), pick(1, kColumns));
          break;
        case 1:
          model.setColors(pick(0, 31), pick(0, 15));
          break;
        case 2: {
          std::string text;
          for (int k = pick(1, 90); k > 0; --k)
            text += static_cast<char>(pick(0, 255));
          model.writeText(text);
          break;
        }
        case 3:
          model.endLine();
          break;
        case 4:
          if (pick(0, 9) == 0) model.clearScreen();
          break;
        case 5:
          model.setCursorVisible(pick(0, 1) == 1);
          break;
        case 6:
          model.printText(std::string(static_cast<std::size_t>(pick(0, 30)), 'q'));
          break;
        default:
          model.tabTo(pick(-5, 300));
          break;
      }
    }
    SCOPED_TRACE(step);
    frame();
    if (HasFatalFailure()) return;
    if (pick(0, 50) == 0) renderer.invalidate();
  }
}

}  // namespace
}  // namespace pk
