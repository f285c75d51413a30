// The glyph-byte and move-byte lower bounds of a frame.
#include "bench/lower_bound.hpp"

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "terminal/cp437.hpp"

namespace pk {

namespace {

bool isBlank(const Cell& cell) {
  return cell.character == ' ' || cell.character == 0 || cell.character == 255;
}

// A blank shows only its background; anything else shows glyph, colours and blink.
bool looksSame(const Cell& a, const Cell& b) {
  if (isBlank(a) != isBlank(b)) return false;
  return isBlank(a) ? a.background == b.background : a == b;
}

std::size_t glyphBytes(const Cell& cell) {
  return isBlank(cell) ? 1 : cp437Utf8(cell.character).size();
}

struct Changed {
  int row;
  int column;
};

// The non-blank cells that look different once `scrolls` rows have scrolled, row by row.
std::vector<Changed> changedAfterScroll(const Screen& shown, const Screen& next, int scrolls) {
  std::vector<Changed> changed;
  for (int row = 1; row <= kRows; ++row) {
    for (int column = 1; column <= kColumns; ++column) {
      const Cell& want = next[(row - 1) * kColumns + (column - 1)];
      // A blank is made by erasing, which a bound may take as free.
      if (isBlank(want)) continue;
      const bool inScrollArea = row <= kScrollRows;
      const int from = inScrollArea ? row + scrolls : row;
      // Scrolled in blank, or different.
      if ((inScrollArea && from > kScrollRows) ||
          !looksSame(shown[(from - 1) * kColumns + (column - 1)], want)) {
        changed.push_back({row, column});
      }
    }
  }
  return changed;
}

std::size_t glyphSum(const Screen& next, const std::vector<Changed>& changed) {
  std::size_t bytes = 0;
  for (const Changed& cell : changed)
    bytes += glyphBytes(next[(cell.row - 1) * kColumns + (cell.column - 1)]);
  return bytes;
}

std::size_t digits(int value) {
  return value >= 100 ? 3 : value >= 10 ? 2 : 1;
}

// A control sequence with one count, left out when it is 1: ESC [ n A.
std::size_t counted(int count) {
  return 3 + (count > 1 ? digits(count) : 0);
}

// The cheapest way from one cell to another; writing over cells on the way costs their glyphs.
std::size_t moveBytes(const Screen& next, int fromRow, int fromColumn, int toRow, int toColumn) {
  if (fromRow == toRow && fromColumn == toColumn) return 0;
  // ESC [ row ; column H, each left out when it is 1.
  const std::size_t absolute =
      3 + (toRow > 1 ? digits(toRow) : 0) + (toColumn > 1 ? 1 + digits(toColumn) : 0);
  std::size_t vertical = 0;
  if (toRow != fromRow) {
    // Down: line feeds or ESC [ n B; up: ESC [ n A or, for one row, ESC M; either: ESC [ row d.
    const int count = std::abs(toRow - fromRow);
    vertical = std::min(counted(count), counted(toRow));
    vertical = std::min(vertical, toRow > fromRow ? static_cast<std::size_t>(count)
                                                  : std::size_t{count == 1 ? 2u : 99u});
  }
  std::size_t horizontal = 0;
  if (toColumn != fromColumn) {
    // ESC [ column G, or a carriage return and a move right.
    horizontal = std::min(counted(toColumn), 1 + (toColumn > 1 ? counted(toColumn - 1) : 0));
    const int count = std::abs(toColumn - fromColumn);
    if (toColumn > fromColumn) {
      horizontal = std::min(horizontal, counted(count));
      if (toRow == fromRow) {
        std::size_t over = 0;
        for (int column = fromColumn; column < toColumn; ++column)
          over += glyphBytes(next[(toRow - 1) * kColumns + (column - 1)]);
        horizontal = std::min(horizontal, over);
      }
    } else {
      horizontal = std::min({horizontal, counted(count), static_cast<std::size_t>(count)});
    }
  }
  return std::min(absolute, vertical + horizontal);
}

std::size_t withMoves(const BenchFrame& shown, const BenchFrame& next,
                      const std::vector<Changed>& changed) {
  std::size_t bytes = glyphSum(next.cells, changed);
  bool known = shown.cursorVisible;
  int row = shown.cursorRow;
  int column = shown.cursorColumn;
  for (const Changed& cell : changed) {
    if (known) bytes += moveBytes(next.cells, row, column, cell.row, cell.column);
    known = true;
    row = cell.row;
    // Automatic margins are off: the cursor stays in the last column.
    column = std::min(cell.column + 1, kColumns);
  }
  if (known && next.cursorVisible)
    bytes += moveBytes(next.cells, row, column, next.cursorRow, next.cursorColumn);
  return bytes;
}

}  // namespace

Screen blankScreen() {
  Screen screen;
  screen.fill(Cell{' ', 7, 0, false});
  return screen;
}

std::size_t glyphBytesChanged(const Screen& shown, const Screen& next, int scrolls) {
  std::size_t best = glyphSum(next, changedAfterScroll(shown, next, 0));
  if (scrolls > 0) {
    const int rows = std::min(scrolls, kScrollRows);
    best = std::min(best, glyphSum(next, changedAfterScroll(shown, next, rows)));
  }
  return best;
}

std::size_t glyphAndMoveBytes(const BenchFrame& shown, const BenchFrame& next, int scrolls) {
  std::size_t best = withMoves(shown, next, changedAfterScroll(shown.cells, next.cells, 0));
  if (scrolls > 0) {
    const int rows = std::min(scrolls, kScrollRows);
    best =
        std::min(best, withMoves(shown, next, changedAfterScroll(shown.cells, next.cells, rows)));
  }
  return best;
}

}  // namespace pk
