// The glyph-byte lower bound of a frame.
#include "bench/lower_bound.hpp"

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
  return cp437Utf8(cell.character).size();
}

std::size_t changedAfterScroll(const Screen& shown, const Screen& next, int scrolls) {
  std::size_t bytes = 0;
  for (int row = 1; row <= kRows; ++row) {
    for (int column = 1; column <= kColumns; ++column) {
      const Cell& want = next[(row - 1) * kColumns + (column - 1)];
      // A blank is made by erasing, which a bound may take as free.
      if (isBlank(want)) continue;
      const bool inScrollArea = row <= kScrollRows;
      const int from = inScrollArea ? row + scrolls : row;
      if (inScrollArea && from > kScrollRows) {
        // Scrolled in blank.
        bytes += glyphBytes(want);
        continue;
      }
      if (!looksSame(shown[(from - 1) * kColumns + (column - 1)], want)) bytes += glyphBytes(want);
    }
  }
  return bytes;
}

}  // namespace

Screen blankScreen() {
  Screen screen;
  screen.fill(Cell{' ', 7, 0, false});
  return screen;
}

std::size_t glyphBytesChanged(const Screen& shown, const Screen& next, int scrolls) {
  std::size_t best = changedAfterScroll(shown, next, 0);
  if (scrolls > 0) {
    const std::size_t scrolled =
        changedAfterScroll(shown, next, scrolls < kScrollRows ? scrolls : kScrollRows);
    if (scrolled < best) best = scrolled;
  }
  return best;
}

}  // namespace pk
