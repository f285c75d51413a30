// The text console's rules: writing with its control codes and wrap, the fit rule of printing,
// line ends and the scrolling of rows 1 to 24, colours, the key queue and the stop request.
#include "console/text_console.hpp"

#include <algorithm>
#include <bit>
#include <cstring>

#include "console/console_exit.hpp"
#include "console/console_sites.hpp"
#include "console/stop_request.hpp"
#include "rules/run_time_error.hpp"

namespace pk {

namespace {

constexpr std::uint8_t kLineFeed = 10;
constexpr std::uint8_t kCarriageReturn = 13;
constexpr std::uint8_t kCursorLeft = 29;

// Codes the console treats as controls it never writes as a glyph: beep, tab, cursor home,
// clear screen, cursor right, up, down. The program never writes them.
constexpr bool isIgnoredControl(std::uint8_t code) {
  return code == 7 || code == 9 || code == 11 || code == 12 || code == 28 || code == 30 ||
         code == 31;
}

constexpr bool everyControlBelow32() {
  for (int code = 32; code < 256; ++code) {
    if (isIgnoredControl(static_cast<std::uint8_t>(code))) return false;
  }
  return kLineFeed < 32 && kCarriageReturn < 32 && kCursorLeft < 32;
}
static_assert(everyControlBelow32(), "writeCode sends every code from 32 on to the screen");

}  // namespace

TextConsole& theConsole() {
  // Built on the first call and kept until the program ends, so the io set through one call and
  // the keys queued through it are there for every later caller.
  static TextConsole console;
  return console;
}

namespace {

// Every cell the same: one written, then the written part copied after itself, doubling, which
// takes a dozen block copies where a loop over the cells takes thousands of steps. Into raw
// storage: the copies make the cells.
void fillScreen(std::byte* cells, const Cell& cell) {
  constexpr std::size_t kBytes = sizeof(Screen);
  std::memcpy(cells, &cell, sizeof(Cell));
  std::size_t done = sizeof(Cell);
  while (done < kBytes) {
    const std::size_t more = std::min(done, kBytes - done);
    std::memcpy(cells + done, cells, more);
    done += more;
  }
}

}  // namespace

TextConsole::TextConsole() {
  fillScreen(cellBytes_, clearedTo_);
}

void TextConsole::clearTo(const Cell& blank) {
  if (!(blank == clearedTo_)) {
    fillScreen(cellBytes_, blank);
  } else if (rowsWritten_ != 0) {
    // The other rows are that blank already: the first row written is filled as the screen is,
    // and copied whole to the rest.
    Cell* cells = cellsRef().data();
    const int first = std::countr_zero(rowsWritten_);
    Cell* row = cells + first * kColumns;
    row[0] = blank;
    for (int done = 1; done < kColumns;) {
      const int more = std::min(done, kColumns - done);
      std::memcpy(row + done, row, static_cast<std::size_t>(more) * sizeof(Cell));
      done += more;
    }
    for (std::uint32_t rest = rowsWritten_ & (rowsWritten_ - 1); rest != 0; rest &= rest - 1) {
      std::memcpy(cells + std::countr_zero(rest) * kColumns, row, kColumns * sizeof(Cell));
    }
  }
  clearedTo_ = blank;
  rowsWritten_ = 0;
}

inline Cell TextConsole::blank() const {
  return pen_;
}

void TextConsole::setUpScreen() {
  if (textMode_) return;
  textMode_ = true;
  if (io.enterTextMode) io.enterTextMode(io.context);
  pen_ = Cell{};
  clearTo(blank());
  row_ = 1;
  column_ = 1;
  pendingScrolls_ = 0;
}

void TextConsole::clearScreen() {
  clearTo(blank());
  row_ = 1;
  column_ = 1;
  pendingScrolls_ = 0;
}

void TextConsole::setColors(std::optional<int> foreground, std::optional<int> background) {
  if (foreground && (*foreground < 0 || *foreground > 31)) {
    raiseRunTimeError(5, site::kSetColorsForeground);
  }
  if (background && (*background < 0 || *background > 15)) {
    raiseRunTimeError(5, site::kSetColorsBackground);
  }
  if (foreground) {
    pen_.foreground = static_cast<std::uint8_t>(*foreground & 15);
    pen_.blink = *foreground >= 16;
  }
  if (background) pen_.background = static_cast<std::uint8_t>(*background & 7);
}

namespace {

void checkRow(int row) {
  if (row < 1 || row > kRows) raiseRunTimeError(5, site::kPlaceCursorRow);
}

void checkColumn(int column) {
  if (column < 1 || column > kColumns) raiseRunTimeError(5, site::kPlaceCursorColumn);
}

}  // namespace

void TextConsole::placeCursor(std::optional<int> row, std::optional<int> column) {
  if (row) checkRow(*row);
  if (column) checkColumn(*column);
  if (row) row_ = *row;
  if (column) column_ = *column;
}

void TextConsole::scrollUp() {
  auto first = cellsRef().begin();
  std::copy(first + kColumns, first + kScrollRows * kColumns, first);
  std::fill(first + (kScrollRows - 1) * kColumns, first + kScrollRows * kColumns, blank());
  ++pendingScrolls_;
  // Rows 2 to 24 move up a row; the row scrolled in is written unless it is the cleared blank.
  constexpr std::uint32_t kScrolled = (std::uint32_t{1} << kScrollRows) - 1;
  constexpr std::uint32_t kLastScrolled = std::uint32_t{1} << (kScrollRows - 1);
  rowsWritten_ = (rowsWritten_ & ~kScrolled) | ((rowsWritten_ & kScrolled) >> 1);
  if (!(blank() == clearedTo_)) rowsWritten_ |= kLastScrolled;
}

void TextConsole::endLine() {
  column_ = 1;
  if (row_ < kScrollRows) {
    ++row_;
    return;
  }
  // From row 24 or 25 the scroll area moves up; row 25 keeps its contents.
  scrollUp();
  row_ = kScrollRows;
}

void TextConsole::cursorLeft() {
  // From column 1 the cursor goes to column 80 of the row above, which lets line input erase back
  // over a wrap; at row 1, column 1 it stays.
  if (column_ > 1) {
    --column_;
  } else if (row_ > 1) {
    --row_;
    column_ = kColumns;
  }
}

inline void TextConsole::putGlyph(std::uint8_t code) {
  Cell& cell = cellsRef()[index(row_, column_)];
  cell = blank();
  cell.character = code;
  rowsWritten_ |= std::uint32_t{1} << (row_ - 1);
  if (column_ == kColumns) {
    endLine();
  } else {
    ++column_;
  }
}

inline void TextConsole::writeCode(std::uint8_t code) {
  // Every control is below 32: the commonest codes go straight to the screen.
  if (code >= 32) {
    putGlyph(code);
  } else if (code == kLineFeed || code == kCarriageReturn) {
    endLine();
  } else if (code == kCursorLeft) {
    cursorLeft();
  } else if (!isIgnoredControl(code)) {
    putGlyph(code);
  }
}

void TextConsole::writeText(std::string_view text) {
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
  const std::size_t size = text.size();
  std::size_t i = 0;
  while (i < size) {
    if (bytes[i] < 32 || column_ == kColumns) {
      writeCode(bytes[i++]);
      continue;
    }
    // The commonest text: glyphs short of the row's last column, which need no wrap, each made
    // from one blank in the current colours.
    const Cell pen = blank();
    Cell* cell = &cellsRef()[index(row_, column_)];
    const std::size_t end = std::min(size, i + static_cast<std::size_t>(kColumns - column_));
    const std::size_t start = i;
    for (; i < end && bytes[i] >= 32; ++i, ++cell) {
      *cell = pen;
      cell->character = bytes[i];
    }
    column_ += static_cast<int>(i - start);
    rowsWritten_ |= std::uint32_t{1} << (row_ - 1);
  }
}

void TextConsole::printText(std::string_view text) {
  if (stopRequest.load()) actOnStopRequest();
  // Text that would cross the right edge starts on a new line: from column 71, 10 characters still
  // fit and 11 do not. Text longer than a row wraps in putGlyph.
  if (!text.empty() && static_cast<std::size_t>(column_ - 1) + text.size() > kColumns) endLine();
  writeText(text);
}

void TextConsole::printCode(std::uint8_t code) {
  if (stopRequest.load()) actOnStopRequest();
  // One character fits on any column.
  writeCode(code);
}

void TextConsole::printCodeAt(int row, int column, std::uint8_t code) {
  checkRow(row);
  checkColumn(column);
  row_ = row;
  column_ = column;
  if (stopRequest.load() || code < 32 || column == kColumns) {
    printCode(code);
    return;
  }
  // A glyph short of the last column, a chart's every cell: put with no control or wrap to check.
  Cell& cell = cellsRef()[index(row, column)];
  cell = pen_;
  cell.character = code;
  rowsWritten_ |= std::uint32_t{1} << (row - 1);
  column_ = column + 1;
}

void TextConsole::tabTo(int column) {
  // Columns past 80 fold back into the row, so 100 means 20; anything outside 1 to 256 means 1.
  const int target = (column >= 1 && column <= 256) ? (column - 1) % kColumns + 1 : 1;
  if (target < column_) endLine();
  // The blanks overwrite what the row showed. The target is at most 80, so the last blank goes in
  // column 79 and the loop never wraps.
  while (column_ < target)
    putGlyph(' ');
}

void TextConsole::setCursorVisible(bool visible) {
  cursorVisible_ = visible;
}

std::string TextConsole::rowText(int row) const {
  std::string text(kColumns, ' ');
  for (int column = 1; column <= kColumns; ++column) {
    text[column - 1] = static_cast<char>(cell(row, column).character);
  }
  return text;
}

std::string TextConsole::characterText(int code) {
  if (code < 0 || code > 255) raiseRunTimeError(5, site::kCharacterCode);
  return std::string(1, static_cast<char>(code));
}

void TextConsole::present() {
  if (io.present) io.present(io.context, *this);
}

void TextConsole::actOnStopRequest() {
  // Flag and queue are cleared before the throw, so one press stops only once and keys typed
  // earlier don't answer a later wait.
  stopRequest.store(false);
  keys_.clear();
  throw ConsoleExit{ConsoleExit::Cause::StopRequest};
}

void TextConsole::fetch(bool wait) {
  if (!io.fetchKeys) {
    // With no key source a wait on an empty queue could never finish, so it counts as the end of
    // input.
    if (wait && keys_.empty()) throw ConsoleExit{ConsoleExit::Cause::EndOfInput};
    return;
  }
  // The user must see the current screen, such as a prompt, before the program blocks.
  if (wait) present();
  const ConsoleIo::FetchResult result = io.fetchKeys(io.context, keys_, wait);
  switch (result.outcome) {
    case ConsoleIo::Fetch::Keys:
      return;
    case ConsoleIo::Fetch::EndOfInput:
      // Keys that did arrive before the end are still read.
      if (keys_.empty()) throw ConsoleExit{ConsoleExit::Cause::EndOfInput};
      return;
    case ConsoleIo::Fetch::Signal:
      throw ConsoleExit{ConsoleExit::Cause::Signal, result.signal};
  }
}

std::string TextConsole::pollKey() {
  if (keys_.empty()) fetch(false);
  if (keys_.empty()) return {};
  const KeyPress key = keys_.front();
  keys_.pop_front();
  if (stopRequest.load()) actOnStopRequest();
  // Built from a character list because the leading zero would end a C string; the Up key gives
  // the codes 0 and 72.
  if (key.extended()) return std::string{'\0', static_cast<char>(key.scan)};
  return std::string(1, static_cast<char>(key.character));
}

KeyPress TextConsole::waitKey() {
  // A fetch can return without a key when the break key ends the wait; the next pass then finds
  // the stop request.
  for (;;) {
    if (stopRequest.load()) actOnStopRequest();
    if (!keys_.empty()) {
      const KeyPress key = keys_.front();
      keys_.pop_front();
      return key;
    }
    fetch(true);
  }
}

void TextConsole::awaitKey() {
  while (keys_.empty())
    fetch(true);
}

void TextConsole::restoreConsole() {
  cursorVisible_ = true;
  if (io.restore) io.restore(io.context);
  // A later setUpScreen then enters text mode again and starts from a blank screen.
  textMode_ = false;
}

}  // namespace pk
