// The renderer: of the ways to reach a frame (plain diff, clear first, scroll first) it sends the
// shortest, then places and shows or hides the cursor. The plain diff is made in place; the
// others are tried on copies only when they can win.
#include "terminal/renderer.hpp"

#include "terminal/cell_pairs.hpp"

#include <algorithm>

namespace pk {

namespace {

bool isBlankGlyph(std::uint8_t code) {
  return code == ' ' || code == 0 || code == 255;
}

// What a clear costs at least: the erase itself and, mostly, a colour or a move more.
constexpr int kClearBytes = 4;

// How to clear for a frame. The pen: the background most blanks have, and the colours of the
// first glyph the frame will then write in it, so that no colour change follows at once; a blank
// pen when there is no such glyph, which leaves the foreground alone. The blank: the frame's
// first blank on that background, as the view may record the erased cells.
struct Clearing {
  Cell pen;
  Cell blank;
};

Clearing clearingWith(const Screen& target, std::uint8_t background, int firstGlyph,
                      int firstBlank) {
  const Cell blank = firstBlank >= 0 ? target[static_cast<std::size_t>(firstBlank)]
                                     : Cell{' ', 7, background, false};
  if (firstGlyph < 0) return {Cell{' ', 7, background, false}, blank};
  const Cell& glyph = target[static_cast<std::size_t>(firstGlyph)];
  return {Cell{'x', glyph.foreground, background, glyph.blink}, blank};
}

// `rows` and `fill` as TerminalView::clearAndPaint has them: the rows outside `rows` are `fill`
// throughout, and are not read.
Clearing clearingFor(const Screen& target, std::uint32_t rows = TerminalView::kAllRows,
                     const Cell& fill = Cell{}) {
  // The common case first: one background throughout, whose first glyph and first blank are
  // found on the way, row by row.
  const std::uint8_t first = target[0].background;
  const std::uint64_t backgrounds = twoBackgroundsOf(first);
  const bool fillBlank = isBlankGlyph(fill.character);
  bool uniform = true;
  int firstGlyph = -1;
  int firstBlank = -1;
  for (int r = 1; r <= kRows && uniform; ++r) {
    const int start = (r - 1) * kColumns;
    if (fillBlank && (rows & TerminalView::rowBit(r)) == 0) {
      uniform = fill.background == first;
      if (firstBlank < 0) firstBlank = start;
      continue;
    }
    const Cell* row = &target[static_cast<std::size_t>(start)];
    // Two cells at a time: their backgrounds' differences gathered and looked at once a row.
    std::uint64_t differ = 0;
    for (int c = 0; c < kColumns; c += 2)
      differ |= twoCells(row + c) ^ backgrounds;
    uniform = (differ & kTwoBackgrounds) == 0;
    // Plain blanks passed over two at a time in the search for the first glyph.
    for (int c = 0; c < kColumns && (firstGlyph < 0 || firstBlank < 0); c += 2) {
      if (twoSpaces(twoCells(row + c))) {
        if (firstBlank < 0) firstBlank = start + c;
        continue;
      }
      for (int k = c; k < c + 2; ++k) {
        if (isBlankGlyph(row[k].character)) {
          if (firstBlank < 0) firstBlank = start + k;
        } else if (firstGlyph < 0) {
          firstGlyph = start + k;
        }
      }
    }
  }
  if (!uniform) {
    // Several backgrounds: the one most blanks have.
    int counts[8] = {};
    for (const Cell& cell : target) {
      if (isBlankGlyph(cell.character)) ++counts[cell.background & 7];
    }
    const auto background =
        static_cast<std::uint8_t>(std::max_element(counts, counts + 8) - counts);
    firstGlyph = -1;
    firstBlank = -1;
    for (int k = 0; k < kRows * kColumns && (firstGlyph < 0 || firstBlank < 0); ++k) {
      const Cell& cell = target[static_cast<std::size_t>(k)];
      if (cell.background != background) continue;
      if (isBlankGlyph(cell.character)) {
        if (firstBlank < 0) firstBlank = k;
      } else if (firstGlyph < 0) {
        firstGlyph = k;
      }
    }
    return clearingWith(target, background, firstGlyph, firstBlank);
  }
  return clearingWith(target, first, firstGlyph, firstBlank);
}

// After a clear every glyph must be sent, and without background erase every blank too;
// whether that alone reaches `limit` bytes.
bool glyphsReach(const Screen& target, const GlyphTable& glyphs, bool backgroundErase,
                 std::size_t limit) {
  std::size_t bytes = 3;  // the shortest erase
  if (backgroundErase) {
    // Then blanks cost nothing: plain ones are passed over two at a time.
    for (std::size_t i = 0; i < target.size(); i += 2) {
      if (twoSpaces(twoCells(&target[i]))) continue;
      for (std::size_t k = i; k < i + 2; ++k) {
        if (!isBlankGlyph(target[k].character)) bytes += glyphs[target[k].character].size;
      }
      if (bytes >= limit) return true;
    }
    return false;
  }
  for (const Cell& cell : target) {
    if (!isBlankGlyph(cell.character)) {
      bytes += glyphs[cell.character].size;
    } else if (!backgroundErase) {
      ++bytes;
    }
    if (bytes >= limit) return true;
  }
  return false;
}

}  // namespace

Renderer::Renderer() {
  setTerminal(TerminalCapabilities{});
}

void Renderer::invalidate() {
  valid_ = false;
  cursorKnown_ = false;
}

void Renderer::setTerminal(const TerminalCapabilities& terminal) {
  glyphs_ = &glyphsFor(terminal);
  backgroundErase_ = terminal.backgroundErase;
  drawnCursor_ = terminal.drawnCursor;
  view_.setTerminal(*glyphs_, backgroundErase_, terminal.brightByBold);
  hideCursor_ = terminal.hideCursor;
  showCursor_ = terminal.showCursor;
  // A cnorm that does more than undo civis (xterm's also stops the cursor blinking) is sent whole
  // once; what it does besides stays in force, so later it takes only the part that undoes civis:
  // a private mode's reset "CSI ? n l" undone by its set "CSI ? n h" at cnorm's end.
  showCursorAgain_ = showCursor_;
  if (hideCursor_.size() > 3 && hideCursor_.starts_with("\x1b[?") && hideCursor_.back() == 'l') {
    std::string undo = hideCursor_;
    undo.back() = 'h';
    if (showCursor_.ends_with(undo)) showCursorAgain_ = undo;
  }
  enter_ = std::string(kEnterFullScreen) + hideCursor_ + terminal.setCursorColour;
  leaveTail_ = "\x1b[?7h" + showCursor_ + terminal.resetCursorColour + "\x1b[?1049l";
  leaveUnknown_ = "\x1b[r\x1b[0m\x1b[25H\n" + leaveTail_;
  leaveBlank_ = "\x1b[r\x1b[0m\x1b[2J" + leaveTail_;
  invalidate();
}

void Renderer::setShownRows(int rows) {
  if (rows == shownRows_) return;
  shownRows_ = rows;
  view_.setShownRows(rows);
  invalidate();
}

void Renderer::enteredFullScreen() {
  invalidate();
  cursorShownOnce_ = false;
  // Hidden from here on, so that the first frame is not drawn under a moving cursor.
  cursorShown_ = false;
  cursorKnown_ = true;
}

void Renderer::leave(std::string& out) {
  if (!valid_) {
    out += leaveUnknown_;
    return;
  }
  out += "\x1b[r\x1b[0m";  // the region's reset homes the cursor
  if (!view_.showsNoGlyph()) {
    out += shownRows_ == kRows ? "\x1b[25H" : "\x1b[24H";
    // Something on the last row is kept by scrolling it up, out of the way.
    if (!view_.rowShowsNoGlyph(shownRows_)) out += '\n';
  } else if (!backgroundErase_) {
    out += "\x1b[2J";
  }
  out += leaveTail_;
  invalidate();
}

// A light block where the cursor is: a blank takes a light grey background, a glyph the reverse
// of its colours.
const Screen& Renderer::withDrawnCursor(const TextConsole& model) {
  if (!drawn_.screen) drawn_.screen = std::make_unique<Screen>();
  Screen& drawn = *drawn_.screen;
  drawn = model.cells();
  Cell& cell = drawn[static_cast<std::size_t>((model.cursorRow() - 1) * kColumns +
                                              model.cursorColumn() - 1)];
  if (isBlankGlyph(cell.character)) {
    cell = Cell{' ', 7, 7, false};
  } else {
    cell = Cell{cell.character, cell.background, static_cast<std::uint8_t>(cell.foreground & 7),
                false};
  }
  return drawn;
}

// A frame that scrolled: scrolling first, by line feeds or by scroll-up, each weighed with the
// rest of its frame against the plain diff, and clearing first where the glyphs alone cost less
// than the best of them. Rare (a prompt at the bottom), so the ways are built and measured.
void Renderer::weighScroll(const Screen& target, int scrolls, std::string& out) {
  const std::uint8_t background = target[(kScrollRows - 1) * kColumns + kColumns - 1].background;
  bool scrollTried = false;
  for (const bool lineFeeds : {true, false}) {
    candidate_ = view_;
    plainBytes_.clear();
    candidate_.scroll(scrolls, background, lineFeeds, plainBytes_);
    candidate_.diff(target, plainBytes_);
    if (!scrollTried || plainBytes_.size() < otherBytes_.size()) {
      chosen_ = candidate_;
      otherBytes_.swap(plainBytes_);
      scrollTried = true;
    }
  }
  const TerminalView::Head before = view_.head();
  plainBytes_.clear();
  view_.diff(target, plainBytes_);
  if (otherBytes_.size() < plainBytes_.size()) {
    view_ = chosen_;
    plainBytes_.swap(otherBytes_);
  }
  if (plainBytes_.size() > 3 &&
      !glyphsReach(target, *glyphs_, backgroundErase_, plainBytes_.size())) {
    candidate_.sameTerminalAs(view_);
    candidate_.setHead(before);
    otherBytes_.clear();
    const Clearing clearing = clearingFor(target);
    candidate_.clearAndPaint(clearing.pen, clearing.blank, target, otherBytes_);
    if (otherBytes_.size() < plainBytes_.size()) {
      view_ = candidate_;
      plainBytes_.swap(otherBytes_);
    }
  }
  out += plainBytes_;
}

void Renderer::render(const TextConsole& model, int scrolls, std::string& out) {
  // A cursor on a row the terminal does not have stays hidden.
  const bool cursorWanted = model.cursorVisible() && model.cursorRow() <= shownRows_;
  const bool drawCursor = drawnCursor_ && cursorWanted;
  const Screen& target = drawCursor ? withDrawnCursor(model) : model.cells();

  // A clear reads only the rows the model wrote since its own last clear (and the cursor's, if
  // drawn): the others are its blank throughout.
  std::uint32_t written = model.rowsWritten();
  if (drawCursor) written |= TerminalView::rowBit(model.cursorRow());

  if (!valid_) {
    // Nothing on the terminal is known: reset the region (so that line feeds may move the
    // cursor), clear, and paint.
    view_.forget();
    view_.resetRegion(out);
    if (!glyphs_->utf8()) {
      // The line-drawing set made ready, and the ordinary one in use, whatever came before.
      out += glyphs_->enableLineDrawing();
      out += glyphs_->exitLineDrawing();
    }
    const Clearing clearing = clearingFor(target, written, model.clearedTo());
    view_.clearAndPaint(clearing.pen, clearing.blank, target, out, written, model.clearedTo());
  } else if (scrolls > 0 && scrolls < kScrollRows) {
    weighScroll(target, scrolls, out);
  } else {
    // Clearing first or the plain diff, chosen before either is built: the clear can win only
    // where the diff has blanks to send, and does where it saves more than its own bytes.
    // The rows that changed are found once, for the bound and the diff alike.
    const std::uint32_t rows = view_.rowsToChange(target);
    if (backgroundErase_ && view_.blanksToSend(target, rows) > kClearBytes) {
      const Clearing clearing = clearingFor(target, written, model.clearedTo());
      if (view_.clearingSavesMore(target, view_.erasedBy(clearing.pen, clearing.blank),
                                  kClearBytes)) {
        view_.clearAndPaint(clearing.pen, clearing.blank, target, out, written, model.clearedTo());
      } else {
        view_.diff(target, out, rows);
      }
    } else {
      view_.diff(target, out, rows);
    }
  }
  view_.leaveLineDrawing(out);

  if (cursorWanted && !drawCursor) {
    view_.moveOver(target, model.cursorRow(), model.cursorColumn(), out);
    if (!cursorShown_ || !cursorKnown_) out += cursorShownOnce_ ? showCursorAgain_ : showCursor_;
    cursorShown_ = true;
    cursorShownOnce_ = true;
  } else if (cursorShown_ || !cursorKnown_) {
    out += hideCursor_;
    cursorShown_ = false;
  }
  cursorKnown_ = true;
  valid_ = true;
}

}  // namespace pk
