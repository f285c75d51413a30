// A real terminal emulator (libvterm) as the tests' screen: bytes fed in as a terminal receives
// them, cells, text, cursor and modes read back. Rows and columns count from 1.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

struct VTerm;
struct VTermScreen;
struct VTermState;

namespace pk::test {

// Colour numbers of a cell are those of the PC palette (0 black, 1 blue, 2 green, 3 cyan, 4 red,
// 5 magenta, 6 brown, 7 light grey, 8 dark grey ... 14 yellow, 15 white), mapped back from the
// terminal's 16 ANSI indexes, whether they came as SGR 30-37/90-97 or as 38;5;N with N < 16.
inline constexpr int kDefaultColor = -1;  // no colour was set (SGR 39/49 or never set)
inline constexpr int kOtherColor = -2;    // an RGB colour or a 256-colour index above 15

// One screen cell. Bold is reported as such and never turned into a bright colour: many
// terminals do not, so a program must ask for the bright colour itself.
struct VtCell {
  char32_t ch = U' ';  // an empty cell reads as a blank; 0 for the right half of a wide character
  int fg = kDefaultColor;
  int bg = kDefaultColor;
  bool blink = false;
  bool bold = false;
  bool reverse = false;
};

// ANSI index 0..15 to PC colour number 0..15 (red and blue swap places); anything else as is.
int pcColorFromAnsi(int ansiIndex);

// The kind of terminal the screen plays: by default one of the xterm family. The others are
// those a user meets without choosing them (GNU screen's defaults, a terminal in a Latin-1 or C
// locale): libvterm plays them with what it is fed changed on the way in.
struct VtKind {
  // Erasing and scrolling fill cells in the pen's background; without, in the default one.
  bool backgroundErase = true;
  // Without an alternate screen its modes (47, 1047, 1049) are ignored, cursor save included.
  bool alternateScreen = true;
  // Without UTF-8 every byte is a character of its own.
  bool utf8 = true;
  // The Linux console's colours: SGR 90-97 is bold and a colour of 30-37, and bold, kept until
  // SGR 22 or 0, shows a colour of 0-7 as its bright one (cell() reports it so).
  bool brightIsBold = false;
  // mlterm's line-drawing set: a blank sent while it is in use shows as a box (cell() reads it as
  // U+2592, the set's checkerboard).
  bool blankInLineDrawingIsBox = false;
};

// Not copyable. The terminal's answers to queries (cursor position, device attributes) go to the
// answer sink, as a real terminal sends them back to the program.
class VtScreen {
 public:
  VtScreen(int rows, int cols, VtKind kind = {});
  ~VtScreen();
  VtScreen(const VtScreen&) = delete;
  VtScreen& operator=(const VtScreen&) = delete;

  void feed(std::string_view bytes);
  // Every byte fed so far, as it came.
  const std::string& received() const { return received_; }
  void setAnswerSink(std::function<void(std::string_view)> sink) { answers_ = std::move(sink); }
  void resize(int rows, int cols);

  // rowText is the row in UTF-8, one character per column (trailing blanks kept); rowCodePoints
  // has one code point per column (0 for the right half of a wide character).
  int rows() const { return rows_; }
  int cols() const { return cols_; }
  std::string rowText(int row) const;
  std::u32string rowCodePoints(int row) const;
  VtCell cell(int row, int col) const;
  bool screenContains(std::string_view text) const;
  // First (row, column) at which the text starts, searched row by row.
  std::optional<std::pair<int, int>> findText(std::string_view text) const;
  std::pair<int, int> cursor() const;  // (row, column)
  bool cursorVisible() const { return cursorVisible_; }
  bool altScreen() const { return altScreen_; }
  // The cursor's colour as last set, empty while it is the terminal's own (never set, or put
  // back).
  const std::string& cursorColour() const { return cursorColour_; }
  // Every row with its number (blanks at the end left out), after a first line of the cursor and
  // modes: for failure messages.
  std::string dump() const;

 private:
  friend struct VtCallbacks;
  void feedAsKind(std::string_view bytes);
  void feedErase(std::string_view sequence);
  void feedSgr(std::string_view sequence);
  void feedText(std::string_view text);
  VtKind kind_;
  std::string received_;
  std::string pending_;  // an escape sequence not yet complete, held back until it is
  // The sets designated into G0 and G1 and the one in use, for blankInLineDrawingIsBox.
  char designated_[2] = {'B', 'B'};
  int shifted_ = 0;
  int rows_;
  int cols_;
  VTerm* vt_ = nullptr;
  VTermScreen* screen_ = nullptr;
  VTermState* state_ = nullptr;
  bool cursorVisible_ = true;
  bool altScreen_ = false;
  std::string cursorColour_;
  std::function<void(std::string_view)> answers_;
};

}  // namespace pk::test
