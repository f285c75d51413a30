// The terminal's known state and the cheapest bytes that change it.
#include "console/terminal_view.hpp"

#include <algorithm>

#include "console/cp437.hpp"

namespace pk {

namespace {

// PC colour number to ANSI colour index: black, blue, green, cyan, red, magenta, brown, grey.
constexpr int kAnsiOfPc[8] = {0, 4, 2, 6, 1, 5, 3, 7};

bool isBlankGlyph(std::uint8_t code) {
  return code == ' ' || code == 0 || code == 255;
}

// Two cells look the same when they show the same glyph in the same colours; a blank shows only
// its background.
bool looksSame(const Cell& a, const Cell& b) {
  const bool blankA = isBlankGlyph(a.character);
  if (blankA != isBlankGlyph(b.character)) return false;
  if (blankA) return a.background == b.background;
  return a == b;
}

std::string_view glyph(std::uint8_t code) {
  return isBlankGlyph(code) ? " " : cp437Utf8(code);
}

void appendNumber(std::string& out, int value) {
  out += std::to_string(value);
}

// CSI n X, with n left out where it is 1, the sequence's default.
void appendCsi(std::string& out, int n, char final) {
  out += "\x1b[";
  if (n != 1) appendNumber(out, n);
  out += final;
}

}  // namespace

int sgrForeground(int pcColour) {
  return pcColour < 8 ? 30 + kAnsiOfPc[pcColour] : 90 + kAnsiOfPc[pcColour - 8];
}
int sgrBackground(int pcColour) {
  return 40 + kAnsiOfPc[pcColour & 7];
}

void TerminalView::forget() {
  row_ = 0;
  column_ = 0;
  penKnown_ = false;
  scrollBottom_ = -1;  // unknown: set again before it is relied on
}

std::string TerminalView::moveTo(int r, int c) const {
  std::string best;
  if (row_ == r && column_ == c) return best;
  best = "\x1b[";
  if (r != 1 || c != 1) {
    appendNumber(best, r);
    if (c != 1) {
      best += ';';
      appendNumber(best, c);
    }
  }
  best += 'H';
  if (row_ == 0) return best;

  auto consider = [&best](const std::string& candidate) {
    if (candidate.size() < best.size()) best = candidate;
  };
  struct Vertical {
    std::string bytes;
    int column;  // where it leaves the cursor; 0 when unknown
  };
  Vertical verticals[4];
  int count = 0;
  const int down = r - row_;
  if (down == 0) {
    verticals[count++] = {"", column_};
  } else if (down > 0) {
    std::string cud;
    appendCsi(cud, down, 'B');
    verticals[count++] = {cud, column_};
    // A line feed at the region's bottom would scroll it; below that row it only moves.
    if (down <= 3 && scrollBottom_ >= 0 && r <= margin()) {
      verticals[count++] = {std::string(static_cast<std::size_t>(down), '\n'),
                            lineFeedReturns_ ? 1 : column_};
    }
  } else {
    std::string cuu;
    appendCsi(cuu, -down, 'A');
    verticals[count++] = {cuu, column_};
  }
  std::string vpa = "\x1b[";
  appendNumber(vpa, r);
  vpa += 'd';
  verticals[count++] = {vpa, column_};

  for (int i = 0; i < count; ++i) {
    const Vertical& v = verticals[i];
    if (v.column == c) consider(v.bytes);
    if (c == 1) consider(v.bytes + "\r");
    if (v.column != 0 && c > v.column) {
      std::string forward = v.bytes;
      appendCsi(forward, c - v.column, 'C');
      consider(forward);
    }
    if (v.column != 0 && c < v.column) {
      std::string back = v.bytes;
      if (v.column - c == 1) {
        back += '\b';
      } else {
        appendCsi(back, v.column - c, 'D');
      }
      consider(back);
    }
    std::string hpa = v.bytes;
    appendCsi(hpa, c, 'G');
    consider(hpa);
    if (c > 1) {
      std::string returnForward = v.bytes + "\r";
      appendCsi(returnForward, c - 1, 'C');
      consider(returnForward);
    }
  }
  return best;
}

void TerminalView::move(int r, int c, std::string& out) {
  out += moveTo(r, c);
  row_ = r;
  column_ = c;
}

void TerminalView::penFor(const Cell& cell, std::string& out) {
  const bool blank = isBlankGlyph(cell.character);
  std::string params;
  auto add = [&params](int value) {
    if (!params.empty()) params += ';';
    appendNumber(params, value);
  };
  if (!penKnown_) {
    add(0);  // a reset first, so that nothing the terminal had set stays
    if (!blank && cell.blink) add(5);
    add(sgrForeground(cell.foreground));
    add(sgrBackground(cell.background));
    pen_ = {cell.foreground, cell.background, !blank && cell.blink};
    penKnown_ = true;
  } else {
    if (!blank && cell.blink != pen_.blink) {
      add(cell.blink ? 5 : 25);
      pen_.blink = cell.blink;
    }
    if (!blank && cell.foreground != pen_.foreground) {
      add(sgrForeground(cell.foreground));
      pen_.foreground = cell.foreground;
    }
    if (cell.background != pen_.background) {
      add(sgrBackground(cell.background));
      pen_.background = cell.background;
    }
  }
  if (!params.empty()) out += "\x1b[" + params + "m";
}

bool TerminalView::penFits(const Cell& cell) const {
  if (!penKnown_ || cell.background != pen_.background) return false;
  if (isBlankGlyph(cell.character)) return true;
  return cell.foreground == pen_.foreground && cell.blink == pen_.blink;
}

Cell TerminalView::shownAs(const Cell& cell) const {
  if (!isBlankGlyph(cell.character)) return cell;
  return Cell{' ', pen_.foreground, cell.background, false};
}

void TerminalView::put(int r, int c, const Cell& cell, std::string& out) {
  penFor(cell, out);
  out += glyph(cell.character);
  at(r, c) = shownAs(cell);
  // Autowrap is off: after the last column the cursor stays there; take it as unknown.
  column_ = c < kColumns ? c + 1 : 0;
}

void TerminalView::diffRow(const Screen& target, int r, int from, int blankTail, std::string& out) {
  auto want = [&](int c) -> const Cell& { return target[(r - 1) * kColumns + (c - 1)]; };
  for (int c = from; c <= kColumns; ++c) {
    if (looksSame(at(r, c), want(c))) continue;
    if (c >= blankTail) {
      // From here the row is blank in one background: erase to its end, or go on cell by cell,
      // whichever is shorter.
      TerminalView erased = *this;
      std::string eraseBytes;
      erased.move(r, c, eraseBytes);
      erased.penFor(want(c), eraseBytes);
      eraseBytes += "\x1b[K";
      for (int k = c; k <= kColumns; ++k)
        erased.at(r, k) = erased.shownAs(want(k));
      TerminalView plain = *this;
      std::string plainBytes;
      plain.diffRow(target, r, c, kColumns + 1, plainBytes);
      if (eraseBytes.size() < plainBytes.size()) {
        *this = erased;
        out += eraseBytes;
      } else {
        *this = plain;
        out += plainBytes;
      }
      return;
    }
    // A short run of unchanged cells before this one may cost less sent again than skipped.
    if (row_ == r && column_ != 0 && column_ < c) {
      std::string fill;
      bool fits = true;
      for (int k = column_; k < c && fits; ++k) {
        fits = penFits(want(k));
        fill += glyph(want(k).character);
      }
      if (fits && fill.size() <= moveTo(r, c).size()) {
        out += fill;
        column_ = c;
      }
    }
    move(r, c, out);
    put(r, c, want(c), out);
  }
}

void TerminalView::diff(const Screen& target, std::string& out) {
  for (int r = 1; r <= kRows; ++r) {
    const Cell* row = &target[(r - 1) * kColumns];
    int blankTail = kColumns + 1;
    if (isBlankGlyph(row[kColumns - 1].character)) {
      blankTail = kColumns;
      while (blankTail > 1 && isBlankGlyph(row[blankTail - 2].character) &&
             row[blankTail - 2].background == row[kColumns - 1].background) {
        --blankTail;
      }
    }
    diffRow(target, r, 1, blankTail, out);
  }
}

void TerminalView::clearAll(std::uint8_t background, std::string& out) {
  const Cell blank{' ', 7, background, false};
  penFor(blank, out);
  out += "\x1b[2J";
  std::fill(cells_.begin(), cells_.end(), shownAs(blank));
}

void TerminalView::scroll(int count, std::string& out) {
  if (scrollBottom_ != kScrollRows) {
    out += "\x1b[1;24r";
    scrollBottom_ = kScrollRows;
    row_ = 1;  // setting the region homes the cursor
    column_ = 1;
  }
  if (!penKnown_) penFor(Cell{' ', 7, 0, false}, out);
  move(kScrollRows, column_ == 0 ? 1 : column_, out);
  out.append(static_cast<std::size_t>(count), '\n');
  if (lineFeedReturns_) column_ = 1;
  auto first = cells_.begin();
  std::copy(first + count * kColumns, first + kScrollRows * kColumns, first);
  // The terminal fills the rows it scrolls in with the pen's background.
  std::fill(first + (kScrollRows - count) * kColumns, first + kScrollRows * kColumns,
            shownAs(Cell{' ', 7, pen_.background, false}));
}

}  // namespace pk
