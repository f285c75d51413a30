// The terminal's known state and the cheapest bytes that change it. Costs are counted, not built:
// only the chosen bytes are ever written out.
#include "terminal/terminal_view.hpp"

#include <algorithm>
#include <bit>
#include <cstring>

#include "terminal/cell_pairs.hpp"
#include "terminal/cp437.hpp"

namespace pk {

static_assert(sizeof(Cell) == 4, "rows are compared and copied as plain bytes");

namespace {

// PC colour number to ANSI colour index: black, blue, green, cyan, red, magenta, brown, grey.
constexpr int kAnsiOfPc[8] = {0, 4, 2, 6, 1, 5, 3, 7};

bool isBlankGlyph(std::uint8_t code) {
  return code == ' ' || code == 0 || code == 255;
}

// Two cells look the same when they show the same glyph in the same colours; a blank shows only
// its background. Equal bytes, by far the commonest case, are checked first.
[[gnu::always_inline]] inline bool sameBytes(const Cell& a, const Cell& b) {
  return std::memcmp(&a, &b, sizeof(Cell)) == 0;
}

// Two neighbouring cells at once: equal, or both plain blanks on the same backgrounds.
bool twoLookSame(const Cell* a, const Cell* b) {
  const std::uint64_t x = twoCells(a);
  const std::uint64_t y = twoCells(b);
  return x == y || (((x ^ y) & kTwoGlyphsAndBackgrounds) == 0 && twoSpaces(x));
}

// A blank differing from another only in its foreground or blink (the commonest other case, as
// colours change between clears) looks the same.

[[gnu::always_inline]] inline bool looksSame(const Cell& a, const Cell& b) {
  const auto x = std::bit_cast<std::uint32_t>(a);
  const auto y = std::bit_cast<std::uint32_t>(b);
  if (x == y) return true;
  if (((x ^ y) & kGlyphAndBackground) == 0) return isBlankGlyph(a.character);
  const bool blankA = isBlankGlyph(a.character);
  if (blankA != isBlankGlyph(b.character)) return false;
  return blankA && a.background == b.background;
}

// The background of cells that an erase filled on a terminal without background erase: the
// terminal's own, which differs from every colour a cell of the model can have.
constexpr std::uint8_t kTerminalBackground = 8;

int digits(int value) {
  return value < 10 ? 1 : value < 100 ? 2 : 3;
}

// CSI n F with n left out where it is 1, the sequence's default.
int csiCost(int n) {
  return 3 + (n == 1 ? 0 : digits(n));
}

// The digits of a number up to 999 into `text`, which has room for three; their count.
int putNumber(char* text, int value) {
  const int length = digits(value);
  for (int i = length - 1; i >= 0; --i) {
    text[i] = static_cast<char>('0' + value % 10);
    value /= 10;
  }
  return length;
}

void appendNumber(std::string& out, int value) {
  char text[3];
  out.append(text, static_cast<std::size_t>(putNumber(text, value)));
}

// Made whole first, then appended at once: moves are among a frame's commonest sequences.
void appendCsi(std::string& out, int n, char final) {
  char text[6] = {'\x1b', '['};
  int length = 2;
  if (n != 1) length += putNumber(text + length, n);
  text[length++] = final;
  out.append(text, static_cast<std::size_t>(length));
}

// SGR parameters, joined by semicolons.
struct SgrParams {
  char text[16];
  int length = 0;
  bool any = false;  // set before the first: a leading empty parameter, which means 0 (reset)
  void add(int value) {
    if (any) text[length++] = ';';
    any = true;
    if (value >= 10) text[length++] = static_cast<char>('0' + value / 10);
    text[length++] = static_cast<char>('0' + value % 10);
  }
};

}  // namespace

int sgrForeground(int pcColour) {
  return pcColour < 8 ? 30 + kAnsiOfPc[pcColour] : 90 + kAnsiOfPc[pcColour - 8];
}
int sgrBackground(int pcColour) {
  return 40 + kAnsiOfPc[pcColour & 7];
}

// One way to reach a cell: a vertical part, then a horizontal one; or CUP.
struct TerminalView::Move {
  enum class Vertical : std::uint8_t { None, Down, Up, LineFeeds, ReverseIndex, ToRow };
  enum class Horizontal : std::uint8_t {
    None,
    Return,
    Right,
    Left,
    Backspaces,
    ToColumn,
    ReturnRight
  };
  int cost = 0;
  bool absolute = true;
  Vertical vertical = Vertical::None;
  int verticalCount = 0;
  Horizontal horizontal = Horizontal::None;
  int horizontalCount = 0;
};

void TerminalView::forget() {
  head_ = Head{};
  erasedRows_ = 0;
}

void TerminalView::resetRegion(std::string& out) {
  out += kResetRegion;
  head_.scrollBottom = 0;
  // Not every terminal homes the cursor when the region is set: its place is unknown.
  head_.row = 0;
  head_.column = 0;
}

TerminalView::Move TerminalView::plan(int r, int c) const {
  Move best;
  // CUP, with a row or column of 1 left out: ESC [ H, ESC [ r H, ESC [ ; c H.
  best.cost = 3 + (r == 1 ? 0 : digits(r)) + (c == 1 ? 0 : 1 + digits(c));
  if (head_.row == r && head_.column == c) return Move{0, false};
  if (head_.row == 0) return best;

  struct VerticalWay {
    Move::Vertical kind;
    int count;
    int cost;
    int column;  // where it leaves the cursor; 0 when unknown
  };
  VerticalWay ways[4];
  int count = 0;
  const int down = r - head_.row;
  const bool regionKnown = head_.scrollBottom >= 0;
  if (down == 0) {
    ways[count++] = {Move::Vertical::None, 0, 0, head_.column};
  } else if (down > 0) {
    ways[count++] = {Move::Vertical::Down, down, csiCost(down), head_.column};
    // A line feed on the region's bottom row would scroll; above it, it only moves.
    if (down <= 3 && regionKnown && r <= margin()) {
      ways[count++] = {Move::Vertical::LineFeeds, down, down, lineFeedReturns_ ? 1 : head_.column};
    }
  } else {
    ways[count++] = {Move::Vertical::Up, -down, csiCost(-down), head_.column};
    // Reverse index scrolls only on the region's top row, which is row 1 whenever it is known.
    if (down == -1 && regionKnown)
      ways[count++] = {Move::Vertical::ReverseIndex, 1, 2, head_.column};
  }
  if (down != 0) ways[count++] = {Move::Vertical::ToRow, r, 3 + digits(r), head_.column};

  for (int i = 0; i < count; ++i) {
    const VerticalWay& way = ways[i];
    auto consider = [&](Move::Horizontal kind, int n, int cost) {
      if (way.cost + cost < best.cost) {
        best = Move{way.cost + cost, false, way.kind, way.count, kind, n};
      }
    };
    const int from = way.column;
    if (from == c) consider(Move::Horizontal::None, 0, 0);
    if (c == 1) consider(Move::Horizontal::Return, 0, 1);
    if (from != 0 && c > from) consider(Move::Horizontal::Right, c - from, csiCost(c - from));
    if (from != 0 && c < from) {
      const int n = from - c;
      if (n <= 3) consider(Move::Horizontal::Backspaces, n, n);
      consider(Move::Horizontal::Left, n, csiCost(n));
    }
    consider(Move::Horizontal::ToColumn, c, csiCost(c));
    if (c > 1) consider(Move::Horizontal::ReturnRight, c - 1, 1 + csiCost(c - 1));
  }
  return best;
}

void TerminalView::move(int r, int c, std::string& out) {
  emit(plan(r, c), r, c, out);
}

void TerminalView::emit(const Move& way, int r, int c, std::string& out) {
  if (way.absolute) {
    out += "\x1b[";
    if (r != 1) appendNumber(out, r);
    if (c != 1) {
      out += ';';
      appendNumber(out, c);
    }
    out += 'H';
  } else {
    switch (way.vertical) {
      case Move::Vertical::None:
        break;
      case Move::Vertical::Down:
        appendCsi(out, way.verticalCount, 'B');
        break;
      case Move::Vertical::Up:
        appendCsi(out, way.verticalCount, 'A');
        break;
      case Move::Vertical::LineFeeds:
        out.append(static_cast<std::size_t>(way.verticalCount), '\n');
        break;
      case Move::Vertical::ReverseIndex:
        out += "\x1bM";
        break;
      case Move::Vertical::ToRow:
        appendCsi(out, way.verticalCount, 'd');
        break;
    }
    switch (way.horizontal) {
      case Move::Horizontal::None:
        break;
      case Move::Horizontal::Return:
        out += '\r';
        break;
      case Move::Horizontal::Right:
        appendCsi(out, way.horizontalCount, 'C');
        break;
      case Move::Horizontal::Left:
        appendCsi(out, way.horizontalCount, 'D');
        break;
      case Move::Horizontal::Backspaces:
        out.append(static_cast<std::size_t>(way.horizontalCount), '\b');
        break;
      case Move::Horizontal::ToColumn:
        appendCsi(out, way.horizontalCount, 'G');
        break;
      case Move::Horizontal::ReturnRight:
        out += '\r';
        appendCsi(out, way.horizontalCount, 'C');
        break;
    }
  }
  head_.row = r;
  head_.column = c;
}

// The cells from the cursor up to `column` sent again, as `want` (the cursor's row) has them,
// if they fit the pen and the character set and cost no more than `limit` bytes.
bool TerminalView::fill(const Cell* want, int c, int limit, std::string& out) {
  int bytes = 0;
  for (int k = head_.column; k < c; ++k) {
    const Cell& cell = want[k - 1];
    if (!penFits(cell) || (!utf8_ && !shiftFits(cell))) return false;
    bytes += static_cast<int>(glyph(cell.character).size());
    if (bytes > limit) return false;
  }
  for (int k = head_.column; k < c; ++k)
    out += glyph(want[k - 1].character);
  head_.column = c;
  return true;
}

// Forward on the cursor's row, the commonest move of a frame: the cells between sent again when
// that costs no more than the move, otherwise CUF, which no other move beats there (CHA and CUP
// name a column at least as large, and CR before CUF is a byte more).
inline void TerminalView::moveRight(const Screen& target, int r, int c, std::string& out) {
  const Cell* want = &target[(r - 1) * kColumns];
  const int n = c - head_.column;
  // No move forward is shorter than three bytes; each cell costs one at least.
  constexpr int kShortestMove = 3;
  if (n <= kShortestMove && fill(want, c, kShortestMove, out)) return;
  const int cost = csiCost(n);
  if (n <= cost && cost > kShortestMove && fill(want, c, cost, out)) return;
  appendCsi(out, n, 'C');
  head_.column = c;
}

void TerminalView::moveOver(const Screen& target, int r, int c, std::string& out) {
  if (head_.row == r && head_.column == c) return;
  if (head_.row == r && head_.column != 0 && head_.column < c) {
    moveRight(target, r, c, out);
    return;
  }
  emit(plan(r, c), r, c, out);
}

void TerminalView::penFor(const Cell& cell, std::string& out) {
  if (penFits(cell)) return;
  const bool blank = isBlankGlyph(cell.character);
  const bool blink = !blank && cell.blink;
  const bool reverse = !blank && reverseGlyph(cell.character);
  // A reset (the empty first parameter) sets everything: the only way when the pen is unknown,
  // and sometimes shorter than turning blink off besides two colours.
  // Where bright colours are bold, the foreground's parameter names its colour of 30-37 alone.
  const bool bold = brightByBold_ && cell.foreground >= 8;
  auto foregroundParameter = [this](std::uint8_t foreground) {
    return brightByBold_ ? sgrForeground(foreground & 7) : sgrForeground(foreground);
  };
  SgrParams reset;
  reset.any = true;
  if (bold) reset.add(1);
  if (blink) reset.add(5);
  if (reverse) reset.add(7);
  reset.add(foregroundParameter(cell.foreground));
  reset.add(sgrBackground(cell.background));
  SgrParams change;
  if (head_.penKnown) {
    if (!blank && bold != head_.bold) change.add(bold ? 1 : 22);
    if (!blank && cell.blink != head_.blink) change.add(cell.blink ? 5 : 25);
    if (reverse != head_.reverse) change.add(reverse ? 7 : 27);
    if (!blank && foregroundParameter(cell.foreground) != foregroundParameter(head_.foreground)) {
      change.add(foregroundParameter(cell.foreground));
    }
    if (cell.background != head_.background) change.add(sgrBackground(cell.background));
  }
  out += "\x1b[";
  if (head_.penKnown && change.length <= reset.length) {
    out.append(change.text, static_cast<std::size_t>(change.length));
    if (!blank) {
      head_.foreground = cell.foreground;
      head_.blink = cell.blink;
      head_.bold = bold;
    }
  } else {
    out.append(reset.text, static_cast<std::size_t>(reset.length));
    head_.foreground = cell.foreground;
    head_.blink = blink;
    head_.bold = bold;
    head_.penKnown = true;
  }
  out += 'm';
  head_.background = cell.background;
  head_.reverse = reverse;
}

// Asked for every cell a frame writes: inlined.
[[gnu::always_inline]] inline bool TerminalView::penFits(const Cell& cell) const {
  if (!head_.penKnown || cell.background != head_.background) return false;
  // A blank in reverse video would show the foreground.
  if (isBlankGlyph(cell.character)) return !head_.reverse;
  return cell.foreground == head_.foreground && cell.blink == head_.blink &&
         reverseGlyph(cell.character) == head_.reverse;
}

// Only line-drawing glyphs are sent in the line-drawing set. Blanks too (the reverse-video ones
// included) leave it first, as curses does: some terminals (mlterm) draw a blank sent in that set
// as a box.
bool TerminalView::shiftFits(const Cell& cell) const {
  if (utf8_) return true;
  const bool drawn =
      !isBlankGlyph(cell.character) && (*glyphs_)[cell.character].form == Glyph::Form::LineDrawing;
  return drawn == head_.lineDrawing;
}

void TerminalView::shiftFor(const Cell& cell, std::string& out) {
  if (shiftFits(cell)) return;
  head_.lineDrawing = !head_.lineDrawing;
  out += head_.lineDrawing ? glyphs_->enterLineDrawing() : glyphs_->exitLineDrawing();
}

// An erase in reverse video would fill the cells with the foreground.
void TerminalView::reverseOffForErase(std::string& out) {
  if (!head_.reverse) return;
  out += "\x1b[27m";
  head_.reverse = false;
}

void TerminalView::leaveLineDrawing(std::string& out) {
  if (!head_.lineDrawing) return;
  out += glyphs_->exitLineDrawing();
  head_.lineDrawing = false;
}

// Asked for every cell a frame writes: inlined.
[[gnu::always_inline]] inline void TerminalView::put(int c, const Cell& cell, std::string& out) {
  if (!utf8_) shiftFor(cell, out);
  if (!penFits(cell)) penFor(cell, out);
  // Most glyphs are one byte: pushed, not appended.
  const std::string_view text = glyph(cell.character);
  if (text.size() == 1) {
    out.push_back(text[0]);
  } else {
    out.append(text);
  }
  // Autowrap is off: after the last column the cursor stays there; take it as unknown.
  head_.column = c < kColumns ? c + 1 : 0;
}

namespace {

// Where the row's blank tail starts: the first column from which it is blank, in one background,
// to its end (81: none). The scan stops at `floor`: a tail starting at or before it is given as
// `floor`.
int blankTailStart(const Cell* want, int floor) {
  const Cell& last = want[kColumns - 1];
  if (!isBlankGlyph(last.character)) return kColumns + 1;
  int start = kColumns;
  while (start > floor) {
    const Cell& cell = want[start - 2];
    if (!sameBytes(cell, last) &&
        !(isBlankGlyph(cell.character) && cell.background == last.background)) {
      break;
    }
    --start;
  }
  return start;
}

}  // namespace

// Sends the cells of the row from `from` on that look different. With `stopAtBlankTail`, stops
// at the first such cell from which the row is blank to its end, and returns its column; 0 when
// the row is done. Gives up, leaving the view in no useful state, once `out` holds more than
// `limit` bytes.
int TerminalView::diffCells(const Cell* shown, const Cell* want, const Screen& target, int r,
                            int from, bool stopAtBlankTail, std::string& out, std::size_t limit) {
  int blankTail = 0;  // found when first needed
  for (int c = from; c <= kColumns; ++c) {
    for (;;) {
      // Two cells at a time over what has not changed at all, then one that may look the same.
      while (c < kColumns && twoLookSame(shown + c - 1, want + c - 1))
        c += 2;
      if (c > kColumns || !looksSame(shown[c - 1], want[c - 1])) break;
      ++c;
    }
    if (c > kColumns) break;
    if (stopAtBlankTail && isBlankGlyph(want[c - 1].character)) {
      if (blankTail == 0) blankTail = blankTailStart(want, c);
      if (c >= blankTail) return c;
    }
    if (head_.row != r || head_.column != c) moveOver(target, r, c, out);
    put(c, want[c - 1], out);
    if (out.size() > limit) break;
  }
  return 0;
}

void TerminalView::diffRow(const Screen& target, int r, std::string& out) {
  const Cell* want = &target[(r - 1) * kColumns];
  Cell* shown = cells() + (r - 1) * kColumns;
  if (std::memcmp(shown, want, sizeof(Cell) * kColumns) == 0) return;
  // Erasing the tail is a choice only where erases paint the pen's background.
  const int tail = diffCells(shown, want, target, r, 1, backgroundErase_, out);
  if (tail != 0) {
    // Erase to the end of the row, or go on cell by cell, whichever is shorter; the cells are
    // followed only as long as they could still be.
    const Head before = head_;
    std::string& plainTail = scratch_.plainTail;
    std::string& erasedTail = scratch_.erasedTail;
    erasedTail.clear();
    moveOver(target, r, tail, erasedTail);
    penFor(want[tail - 1], erasedTail);
    erasedTail += "\x1b[K";
    const Head afterErase = head_;
    head_ = before;
    plainTail.clear();
    diffCells(shown, want, target, r, tail, false, plainTail, erasedTail.size());
    if (erasedTail.size() < plainTail.size()) {
      out += erasedTail;
      head_ = afterErase;
    } else {
      out += plainTail;
    }
  }
  // What the terminal shows now looks like the row; keeping the row itself lets the next frame
  // pass over it with one compare.
  std::memcpy(shown, want, sizeof(Cell) * kColumns);
  erasedRows_ &= ~rowBit(r);
}

std::uint32_t TerminalView::rowsToChange(const Screen& target) const {
  std::uint32_t rows = 0;
  for (int r = 1; r <= shownRows_; ++r) {
    const std::size_t first = static_cast<std::size_t>(r - 1) * kColumns;
    if (std::memcmp(cells() + first, &target[first], sizeof(Cell) * kColumns) != 0)
      rows |= rowBit(r);
  }
  return rows;
}

void TerminalView::diff(const Screen& target, std::string& out, std::uint32_t rows) {
  for (int r = 1; r <= shownRows_; ++r) {
    if ((rows & rowBit(r)) != 0) diffRow(target, r, out);
  }
}

Cell TerminalView::erasedBy(const Cell& pen, const Cell& blank) const {
  if (backgroundErase_ && blank.background == pen.background) return blank;
  return Cell{' ', pen.foreground, backgroundErase_ ? pen.background : kTerminalBackground, false};
}

void TerminalView::clearAndPaint(const Cell& pen, const Cell& blank, const Screen& target,
                                 std::string& out, std::uint32_t rows, const Cell& fill) {
  // Without background erase the pen would not show: the cells are painted afterwards.
  if (backgroundErase_) {
    penFor(pen, out);
  } else {
    reverseOffForErase(out);
  }
  // From the home position, erasing to the end is the whole screen and one byte shorter.
  out += head_.row == 1 && head_.column == 1 ? "\x1b[J" : "\x1b[2J";
  const Cell erased = backgroundErase_ && blank.background == pen.background
                          ? blank
                          : Cell{' ', head_.foreground,
                                 backgroundErase_ ? pen.background : kTerminalBackground, false};
  erased_ = erased;
  erasedRows_ = kAllRows;
  // The erased cells are never stored: painting ends with the target's cells in their place.
  paint(target, erased, rows, fill, out);
}

namespace {

bool printableAscii(std::uint32_t cell) {
  return static_cast<std::uint8_t>((cell & 0xff) - '!') < 127 - '!';
}

}  // namespace

// From the glyph just put at `c` on, in its pen: the glyphs that are their own byte, each with no
// pen or move to check; the column of the last one.
int TerminalView::asciiRun(const Cell* want, int c, std::uint8_t erasedBackground, char* run,
                           std::size_t& length) const {
  constexpr std::uint32_t kColours = ~std::uint32_t{0xff};
  const std::uint32_t pen = std::bit_cast<std::uint32_t>(want[c - 1]) & kColours;
  const bool blanksFit = head_.background == erasedBackground;
  // The length kept here, not through the reference, which the run's bytes might alias.
  std::size_t end = length;
  int k = c + 1;
  while (k <= kColumns) {
    const auto cell = std::bit_cast<std::uint32_t>(want[k - 1]);
    if ((cell & kColours) == pen && printableAscii(cell)) {
      run[end++] = static_cast<char>(cell);
      ++k;
      continue;
    }
    if (!blanksFit || k == kColumns || want[k - 1].character != ' ' ||
        want[k - 1].background != erasedBackground) {
      break;
    }
    const auto next = std::bit_cast<std::uint32_t>(want[k]);
    if ((next & kColours) != pen || !printableAscii(next)) break;
    run[end++] = ' ';
    run[end++] = static_cast<char>(next);
    k += 2;
  }
  length = end;
  return k - 1;
}

void TerminalView::paint(const Screen& target, Cell erased, std::uint32_t rows, const Cell& fill,
                         std::string& out) {
  const std::uint64_t erasedPair = twice(std::bit_cast<std::uint32_t>(erased));
  // A row known to be blanks on the erased background throughout is not read.
  const bool fillErased = isBlankGlyph(fill.character) && fill.background == erased.background;
  // The glyphs of a run the cursor passes along in one pen and set gathered here and appended at
  // once: most of a painted screen is such runs (a chart's rows of bars three columns apart).
  // Everything else sent flushes the run first. A run ends at the row's end, where the cursor's
  // place becomes unknown, so it holds 80 glyphs at most.
  char run[kColumns * 4];
  std::size_t length = 0;
  auto flush = [&] {
    if (length == 0) return;
    out.append(run, length);
    length = 0;
  };
  for (int r = 1; r <= shownRows_; ++r) {
    if (fillErased && (rows & rowBit(r)) == 0) continue;
    const Cell* want = &target[(r - 1) * kColumns];
    for (int c = 1; c <= kColumns; ++c) {
      // Two cells at a time over the erased ones.
      while (c < kColumns && twoCells(want + c - 1) == erasedPair)
        c += 2;
      if (c > kColumns) break;
      const Cell& cell = want[c - 1];
      // The erased cell is a blank: a cell looks like it when it is a blank on its background.
      const bool blank = isBlankGlyph(cell.character);
      if (blank && cell.background == erased.background) continue;
      erasedRows_ &= ~rowBit(r);
      if (head_.row == r && head_.column != 0 && head_.column < c) {
        // Forward over erased cells, as moveOver would: a short stretch is sent again as blanks
        // where the pen and the set show them as erased (no move is shorter than 4 bytes for
        // up to 9 columns, and only CUF of 1 is 3), otherwise the move.
        const int gap = c - head_.column;
        const bool blanksFit = head_.penKnown && head_.background == erased.background &&
                               !head_.reverse && (utf8_ || !head_.lineDrawing);
        if (gap <= 4 && blanksFit) {
          std::memcpy(run + length, "    ", 4);  // four stored whatever the gap: the run has room
          length += static_cast<std::size_t>(gap);
        } else {
          // CUF, as moveRight would send it: into the run, which it costs no more room than the
          // columns it passes.
          run[length++] = '\x1b';
          run[length++] = '[';
          if (gap != 1) length += static_cast<std::size_t>(putNumber(run + length, gap));
          run[length++] = 'C';
        }
        head_.column = c;
      } else if (head_.row != r || head_.column != c) {
        flush();
        moveOver(target, r, c, out);
      }
      // Blanks in another background to the row's end: erased in one go where that is shorter.
      if (backgroundErase_ && blank && kColumns - c >= 3 && blankTailStart(want, c) == c) {
        flush();
        penFor(cell, out);
        out += "\x1b[K";
        break;
      }
      if ((!utf8_ && !shiftFits(cell)) || !penFits(cell)) {
        flush();
        put(c, cell, out);
        continue;
      }
      if (blank) {
        run[length++] = ' ';
      } else {
        // Four bytes copied whatever the glyph's size: every table keeps four for each.
        const std::string_view text = glyph(cell.character);
        std::memcpy(run + length, text.data(), 4);
        length += text.size();
        // Then the commonest stretch of a screen of text: printable ASCII in the same pen, or
        // one erased blank before such a glyph (sent as a blank, as the gap above would be).
        // Looked for only after such a glyph: a chart's bars are glyphs of their own, one a cell.
        if (printableAscii(std::bit_cast<std::uint32_t>(cell)) && utf8_ && c < kColumns)
          c = asciiRun(want, c, erased.background, run, length);
      }
      head_.column = c < kColumns ? c + 1 : 0;
    }
  }
  flush();
  std::memcpy(cells(), target.data(), sizeof(Screen));
}

bool TerminalView::showsNoGlyph() const {
  for (int r = 1; r <= shownRows_; ++r) {
    if (!rowShowsNoGlyph(r)) return false;
  }
  return true;
}

bool TerminalView::rowShowsNoGlyph(int r) const {
  const Cell* row = cells() + (r - 1) * kColumns;
  // Plain blanks two at a time; the rest cell by cell.
  int c = 0;
  while (c < kColumns && twoSpaces(twoCells(row + c)))
    c += 2;
  row += c;
  return std::all_of(row, row + (kColumns - c),
                     [](const Cell& cell) { return isBlankGlyph(cell.character); });
}

void TerminalView::scroll(int count, std::uint8_t background, bool lineFeeds, std::string& out) {
  if (head_.scrollBottom != kScrollRows) {
    out += "\x1b[1;24r";
    head_.scrollBottom = kScrollRows;
    // Not every terminal homes the cursor when the region is set: its place is unknown.
    head_.row = 0;
    head_.column = 0;
  }
  // The terminal fills the rows it scrolls in with the pen's background, or, without background
  // erase, with its own.
  if (!backgroundErase_) {
    background = kTerminalBackground;
    reverseOffForErase(out);
  } else if (!head_.penKnown || head_.background != background || head_.reverse) {
    penFor(Cell{' ', head_.penKnown ? head_.foreground : std::uint8_t{7}, background, false}, out);
  }
  if (lineFeeds) {
    move(kScrollRows, head_.column == 0 ? 1 : head_.column, out);
    out.append(static_cast<std::size_t>(count), '\n');
    if (lineFeedReturns_) head_.column = 1;
  } else {
    appendCsi(out, count, 'S');
  }
  Cell* first = cells();
  std::copy(first + count * kColumns, first + kScrollRows * kColumns, first);
  const Cell blank{' ', head_.foreground, background, false};
  std::fill(first + (kScrollRows - count) * kColumns, first + kScrollRows * kColumns, blank);
  // The scrolled rows keep their marks, one row up each; those scrolled in are erased rows when
  // they look like the erased cell.
  constexpr std::uint32_t kScrolled = rowBit(kScrollRows + 1) - 1;
  const std::uint32_t in = kScrolled & ~(kScrolled >> count);
  erasedRows_ = (erasedRows_ & ~kScrolled) | ((erasedRows_ & kScrolled) >> count);
  if (looksSame(blank, erased_)) erasedRows_ |= in;
}

int TerminalView::blanksToSend(const Screen& target, std::uint32_t rows) const {
  int blanks = 0;
  for (int r = 1; r <= shownRows_; ++r) {
    if ((rows & rowBit(r)) == 0) continue;
    const Cell* shown = cells() + (r - 1) * kColumns;
    const Cell* want = &target[(r - 1) * kColumns];
    // An erased row stays erased under a clear on the same background, which the target's row
    // has at both ends; it is what the common frame (a screen drawn on a cleared one) keeps.
    if ((erasedRows_ & rowBit(r)) != 0 && want[0].background == erased_.background &&
        want[kColumns - 1].background == erased_.background) {
      continue;
    }
    for (int c = 0; c < kColumns; ++c) {
      while (c + 1 < kColumns && twoLookSame(shown + c, want + c))
        c += 2;
      if (c >= kColumns) break;
      if (isBlankGlyph(want[c].character) && !looksSame(shown[c], want[c])) ++blanks;
    }
  }
  return blanks;
}

namespace {

// The first column from which the row looks like `erased` to its end; 81 when its last cell does
// not.
int erasedTailStart(const Cell* want, const Cell& erased) {
  int start = kColumns + 1;
  while (start > 1 && looksSame(want[start - 2], erased))
    --start;
  return start;
}

}  // namespace

bool TerminalView::clearingSavesMore(const Screen& target, const Cell& erased, int limit) const {
  const std::uint64_t erasedPair = twice(std::bit_cast<std::uint32_t>(erased));
  const bool marksHold = looksSame(erased_, erased);
  // The erase of a row's tail: at most this many bytes whatever it covers.
  constexpr int kTailErase = 3;
  int saves = 0;
  std::uint32_t sameRows = 0;
  for (int r = 1; r <= shownRows_; ++r) {
    if (marksHold && (erasedRows_ & rowBit(r)) != 0) continue;  // both ways send the same
    const Cell* shown = cells() + (r - 1) * kColumns;
    const Cell* want = &target[(r - 1) * kColumns];
    if (std::memcmp(shown, want, sizeof(Cell) * kColumns) == 0) {
      sameRows |= rowBit(r);
      continue;
    }
    const int tail = erasedTailStart(want, erased);
    int before = 0;
    int inTail = 0;
    for (int c = 0; c < kColumns; ++c) {
      while (c + 1 < kColumns && twoCells(shown + c) == erasedPair)
        c += 2;
      if (c >= kColumns) break;
      const Cell& now = shown[c];
      const Cell& next = want[c];
      if (looksSame(now, erased)) continue;  // the same cost either way
      if (looksSame(now, next)) {
        saves -= static_cast<int>(glyph(next.character).size());  // painted again after a clear
      } else if (looksSame(next, erased)) {
        ++(c + 1 >= tail ? inTail : before);  // blanked by the diff, erased by the clear
      }
    }
    saves += before + std::min(inTail, kTailErase);
  }
  if (saves <= limit) return false;
  // The rows that did not change at all, which only painting sends again: counted last, as few
  // frames get this far.
  for (int r = 1; r <= shownRows_ && saves > limit; ++r) {
    if ((sameRows & rowBit(r)) == 0) continue;
    const Cell* want = &target[(r - 1) * kColumns];
    for (int c = 0; c < kColumns; ++c) {
      if (!looksSame(want[c], erased)) saves -= static_cast<int>(glyph(want[c].character).size());
    }
  }
  return saves > limit;
}

}  // namespace pk
