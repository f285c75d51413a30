// The text console: a 25 x 80 screen of cells with a cursor and current colours, and the queue of
// typed keys. The model itself does no I/O; what shows it and where keys come from is the
// ConsoleIo seam, set once per run.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "console/key_press.hpp"

namespace pk {

inline constexpr int kRows = 25;
inline constexpr int kColumns = 80;
inline constexpr int kScrollRows = 24;  // rows 1 to 24 scroll; row 25 never does

struct Cell {
  std::uint8_t character = ' ';
  std::uint8_t foreground = 7;  // 0 to 15, the PC palette
  std::uint8_t background = 0;  // 0 to 7
  bool blink = false;
  friend bool operator==(const Cell&, const Cell&) = default;
};

using Screen = std::array<Cell, kRows * kColumns>;

class TextConsole;

// What the console needs from the world outside it. Every member may be null (a console with
// no I/O at all: keys come only from what a test queued).
struct ConsoleIo {
  enum class Fetch { Keys, EndOfInput, Signal };
  struct FetchResult {
    Fetch outcome = Fetch::Keys;
    int signal = 0;
  };

  void* context = nullptr;
  // Moves every key that is available into the queue. With `wait` set, blocks until at least one
  // key is queued, the break key is pressed, a terminating signal arrives or input ends; it never
  // spins. Without `wait` it never blocks.
  FetchResult (*fetchKeys)(void* context, std::deque<KeyPress>& queue, bool wait) = nullptr;
  // Brings what the user sees up to date with the model.
  void (*present)(void* context, TextConsole& console) = nullptr;
  // The first setUpScreen: the terminal enters the program's full-screen mode.
  void (*enterTextMode)(void* context) = nullptr;
  // Hands the terminal back as it was before the program started.
  void (*restore)(void* context) = nullptr;
};

class TextConsole {
 public:
  TextConsole();

  // Screen operations; rows and columns count from 1.
  void setUpScreen();
  void clearScreen();
  void setColors(std::optional<int> foreground, std::optional<int> background);
  void placeCursor(std::optional<int> row, std::optional<int> column);
  void writeText(std::string_view text);
  void printText(std::string_view text);
  // printText of the one-character text of `code`, without making the text: what the charts
  // draw cell by cell.
  void printCode(std::uint8_t code);
  // placeCursor(row, column), then printCode(code): a chart's cell, in one call.
  void printCodeAt(int row, int column, std::uint8_t code);
  void endLine();
  void tabTo(int column);
  void setCursorVisible(bool visible);

  // Keys. pollKey never waits: the empty text, or one character, or code 0 and the scan code.
  std::string pollKey();
  KeyPress waitKey();
  // Blocks until a key is queued, without taking it (the chart's key wait, which then polls).
  void awaitKey();

  void restoreConsole();

  // A one-character text from a code; a code outside 0 to 255 is run-time error 5.
  static std::string characterText(int code);

  // Model state, read by the renderer and by tests.
  const Screen& cells() const { return *std::launder(reinterpret_cast<const Screen*>(cellBytes_)); }
  const Cell& cell(int row, int column) const { return cells()[index(row, column)]; }
  // The rows that may hold anything but the blank the screen was last cleared to (bit r - 1 for
  // row r); every other row is that blank throughout. What shows the model passes over the others.
  std::uint32_t rowsWritten() const { return rowsWritten_; }
  const Cell& clearedTo() const { return clearedTo_; }
  std::string rowText(int row) const;  // the 80 character codes of a row, as bytes
  int cursorRow() const { return row_; }
  int cursorColumn() const { return column_; }
  bool cursorVisible() const { return cursorVisible_; }
  bool inTextMode() const { return textMode_; }
  int foreground() const { return pen_.foreground; }
  int background() const { return pen_.background; }
  bool blink() const { return pen_.blink; }
  std::deque<KeyPress>& keyQueue() { return keys_; }

  // Rows of the scroll area moved up since the screen was last shown, so that the terminal can be
  // scrolled instead of repainted. Whoever shows the model takes the count (and clears it).
  int pendingScrolls() const { return pendingScrolls_; }
  int takeScrolls() { return std::exchange(pendingScrolls_, 0); }

  // Shows the model now (before the program waits, and at the end).
  void present();

  ConsoleIo io;

 private:
  static int index(int row, int column) { return (row - 1) * kColumns + (column - 1); }
  void putGlyph(std::uint8_t code);
  void writeCode(std::uint8_t code);
  void cursorLeft();
  void scrollUp();
  Cell blank() const;
  void actOnStopRequest();
  void fetch(bool wait);

  Screen& cellsRef() { return *std::launder(reinterpret_cast<Screen*>(cellBytes_)); }
  void clearTo(const Cell& blank);

  // Raw storage, filled by the constructor in block copies: a screen of cells made one by one
  // costs thousands of steps at every start.
  alignas(Cell) std::byte cellBytes_[sizeof(Screen)];
  std::uint32_t rowsWritten_ = 0;
  Cell clearedTo_{};
  int row_ = 1;
  int column_ = 1;
  // The current colours as the blank they write: each glyph is that cell with its code.
  Cell pen_{};
  bool cursorVisible_ = false;
  bool textMode_ = false;
  int pendingScrolls_ = 0;
  std::deque<KeyPress> keys_;
};

// The program's one console.
TextConsole& theConsole();

}  // namespace pk
