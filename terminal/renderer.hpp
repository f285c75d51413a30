// The renderer: the bytes that bring an xterm-compatible terminal from what it shows to what the
// console model holds. Each frame carries only what changed; of the ways to reach it (plain diff,
// clear first, the terminal's own scroll first) it sends the shortest. What differs between
// terminals (background erase, character set, line-drawing set) comes in as plain values.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "console/text_console.hpp"
#include "terminal/glyph_table.hpp"
#include "terminal/terminal_description.hpp"
#include "terminal/terminal_view.hpp"

namespace pk {

// Around a run: the alternate screen and autowrap off (so that writing the cell at row 25,
// column 80 cannot scroll the terminal), then the cursor hidden (and its colour set, where the
// terminal has a way) before the first frame, which always goes out in the same write. This is
// the xterm family's; Renderer::enterBytes has the terminal's own.
inline constexpr std::string_view kEnterFullScreen = "\x1b[?1049h\x1b[?7l";
// Its undoing when nothing is known of the screen (Renderer::leave knows more): as on every way
// out, the cursor goes to the last row before the alternate screen is left, so that on a
// terminal without one what follows comes below the program's screen; a line feed more makes
// room below whatever that row shows. Also what a crash sends. The xterm family's again, without
// a cursor colour to put back; Renderer::leaveUnknownBytes has the terminal's own.
inline constexpr std::string_view kLeaveUnknownScreen =
    "\x1b[r\x1b[0m\x1b[25H\n\x1b[?7h\x1b[?25h\x1b[?1049l";

class Renderer {
 public:
  Renderer();  // for the xterm family, until setTerminal
  // Appends to `out` the bytes that show `model`, which moved rows 1 to 24 up by `scrolls` since
  // the last frame (the caller takes that count from the model). The model is only read.
  void render(const TextConsole& model, int scrolls, std::string& out);
  // The terminal's contents are unknown (at start, after a resume or a resize): repaint.
  void invalidate();
  void setLineFeedReturns(bool returns) { view_.setLineFeedReturns(returns); }
  // The terminal's kind; the next frame repaints.
  void setTerminal(const TerminalCapabilities& terminal);
  // The rows the terminal has room for: 25, or 24, on which the model's row 25 is not shown.
  void setShownRows(int rows);
  int shownRows() const { return shownRows_; }
  // The bytes that take the full screen for this terminal, the cursor hidden. They live as long
  // as the renderer's terminal stays the same; once they are on their way, enteredFullScreen().
  std::string_view enterBytes() const { return enter_; }
  void enteredFullScreen();
  // What leaves the full screen when nothing is known of it: for the crash handlers, which must
  // have it ready, and for a guard that undoes the full screen without the renderer.
  std::string_view leaveUnknownBytes() const { return leaveUnknown_; }
  // What leaves the full screen from a blank model (the quit's screen), sent instead of its frame
  // and leave(): a fixed sequence that clears in the terminal's colours, the cursor at the top.
  std::string_view leaveBlankBytes() const { return leaveBlank_; }
  // The cursor hidden, as this terminal is told.
  std::string_view hideCursorBytes() const { return hideCursor_; }
  // Appends the bytes that leave the full screen. A screen with something on it stays readable
  // above the cursor on a terminal without an alternate screen; a blank one (the quit's) leaves
  // the cursor at the top, and without background erase is cleared in the terminal's colours.
  void leave(std::string& out);

 private:
  const Screen& withDrawnCursor(const TextConsole& model);
  void weighScroll(const Screen& target, int scrolls, std::string& out);

  const GlyphTable* glyphs_ = &utf8Glyphs();
  bool backgroundErase_ = true;
  bool drawnCursor_ = false;
  int shownRows_ = kRows;
  std::string enter_{kEnterFullScreen};
  std::string leaveUnknown_{kLeaveUnknownScreen};
  std::string leaveBlank_;
  std::string hideCursor_{kVt100HideCursor};
  std::string showCursor_{kVt100ShowCursor};
  std::string showCursorAgain_{kVt100ShowCursor};
  std::string leaveTail_;  // autowrap back, the cursor shown and its colour put back, the screen
  TerminalView view_;
  // Scratch for the frames that are weighed against each other, kept so that a frame neither
  // allocates nor initialises a screen for them.
  std::string plainBytes_;
  std::string otherBytes_;
  TerminalView candidate_;
  TerminalView chosen_;
  // The model with the cursor drawn in it, made only for a terminal that needs it. Scratch: a
  // copy of the renderer makes its own.
  struct DrawnScratch {
    std::unique_ptr<Screen> screen;
    DrawnScratch() = default;
    DrawnScratch(const DrawnScratch&) {}
    DrawnScratch& operator=(const DrawnScratch&) { return *this; }
  };
  DrawnScratch drawn_;
  bool valid_ = false;
  bool cursorShown_ = false;
  bool cursorKnown_ = false;
  bool cursorShownOnce_ = false;  // cnorm sent whole since the full screen was taken
};

}  // namespace pk
