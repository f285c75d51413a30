// What the terminal is known to show (cells, cursor, pen, character set, scroll region), and the
// cheapest bytes that change it: cursor moves, pen changes, cells, line erase, clear, region
// scroll. On a terminal whose erases do not take the pen's background, erased cells are known to
// show the terminal's own background, which no cell of the model has: they are painted again.
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <new>
#include <string>
#include <string_view>

#include "console/text_console.hpp"
#include "terminal/cp437.hpp"
#include "terminal/glyph_table.hpp"

namespace pk {

// SGR colour parameter for a PC palette colour: the PC order (blue 1, red 4) is not the ANSI one.
int sgrForeground(int pcColour);
int sgrBackground(int pcColour);

// Resets the scroll region: sent first on a terminal whose state is unknown, so that line feeds
// may be used for moves. Where it leaves the cursor is taken as unknown: xterm homes it, not every
// terminal does.
inline constexpr std::string_view kResetRegion = "\x1b[r";

class TerminalView {
 public:
  // Sets of rows as bits: row r is bit r - 1.
  static constexpr std::uint32_t rowBit(int row) { return std::uint32_t{1} << (row - 1); }
  static constexpr std::uint32_t kAllRows = (std::uint32_t{1} << kRows) - 1;

  // The pen, the cursor and the scroll region: everything but the cells.
  struct Head {
    std::uint8_t foreground = 7;
    std::uint8_t background = 0;
    bool blink = false;
    bool bold = false;         // where bright colours are bold: the foreground is 8 or more
    bool reverse = false;      // reverse video, for the full block drawn as a blank
    bool lineDrawing = false;  // shifted into the line-drawing set
    bool penKnown = false;
    int row = 0;  // 0: unknown, so the next move is absolute
    int column = 0;
    int scrollBottom = -1;  // -1: unknown; 0: no region; 24 once rows 1 to 24 are the region
  };

  // Everything unknown.
  void forget();
  // Sends kResetRegion: no region, the cursor's place unknown.
  void resetRegion(std::string& out);
  // The rows the terminal has: 25, or 24, where the model's last row is never sent and the
  // terminal's last row is the region's bottom.
  void setShownRows(int rows) { shownRows_ = rows; }
  // With the terminal's output processing on, a line feed also returns the carriage.
  void setLineFeedReturns(bool returns) { lineFeedReturns_ = returns; }
  // The glyphs to send (they must outlive the view), whether erases take the pen's background,
  // and whether bright foregrounds are bold ones (TerminalCapabilities::brightByBold).
  void setTerminal(const GlyphTable& glyphs, bool backgroundErase, bool brightByBold) {
    glyphs_ = &glyphs;
    utf8_ = glyphs.utf8();
    backgroundErase_ = backgroundErase;
    brightByBold_ = brightByBold;
  }

  // The terminal's kind as `other` has it: for a scratch view that then sets its own head.
  void sameTerminalAs(const TerminalView& other) {
    glyphs_ = other.glyphs_;
    utf8_ = other.utf8_;
    backgroundErase_ = other.backgroundErase_;
    brightByBold_ = other.brightByBold_;
    lineFeedReturns_ = other.lineFeedReturns_;
    shownRows_ = other.shownRows_;
  }

  const Head& head() const { return head_; }
  void setHead(const Head& head) { head_ = head; }

  // The cheapest move from the cursor to (row, column).
  void move(int row, int column, std::string& out);
  // A move that on the same row may instead send the cells in between again, as `target` has
  // them (they are unchanged), when that is shorter.
  void moveOver(const Screen& target, int row, int column, std::string& out);

  // The rows whose cells are not those of `target`: bit r - 1 for row r.
  std::uint32_t rowsToChange(const Screen& target) const;
  // The cells that look different from `target`, row by row, on the rows of `rows` (from
  // rowsToChange) or every row.
  void diff(const Screen& target, std::string& out, std::uint32_t rows = kAllRows);
  // Bounds for the choice between the plain diff and clearing first, made before either is built.
  // The cells the diff would blank out (changed to a blank): clearing first can save no more
  // bytes than that. Rows known to show only erased cells are passed over where the target's row
  // starts and ends on their background.
  int blanksToSend(const Screen& target, std::uint32_t rows) const;
  // Whether clearing to `erased` (as erasedBy makes it) saves more than `limit` bytes over the
  // plain diff, counted on the glyphs alone: the cells the diff would blank that the clear erases,
  // less the glyphs painting would send again that the terminal already shows. Moves and colours
  // cost both ways alike.
  bool clearingSavesMore(const Screen& target, const Cell& erased, int limit) const;
  // A cell that looks like those clearAndPaint records for `pen` and `blank`.
  Cell erasedBy(const Cell& pen, const Cell& blank) const;
  // The whole screen blank in `pen`'s background, then the cells of `target` that do not look
  // like the erased ones, row by row, with no diff against what is shown, which is that one cell
  // everywhere. A non-blank `pen` also sets its colours, for the glyph that follows; a blank one
  // changes only the background. `blank`: the blank the frame has most of on the pen's
  // background. Every blank on that background looks alike, so the erased cells are taken as
  // that one, and the frame's blanks then pass as unchanged with a plain compare. The rows not in
  // `rows` are known to be `fill` throughout (as the model says, TextConsole::rowsWritten): where
  // that looks erased they are passed over unread.
  void clearAndPaint(const Cell& pen, const Cell& blank, const Screen& target, std::string& out,
                     std::uint32_t rows = kAllRows, const Cell& fill = Cell{});
  // Rows 1 to 24 up by `rows` (1 to 23), the rows scrolled in blank in `background`: with line
  // feeds on the region's bottom row (the cursor ends there) or with scroll-up (it stays).
  void scroll(int rows, std::uint8_t background, bool lineFeeds, std::string& out);
  // Out of the line-drawing set, if in it: every frame ends in the ordinary set.
  void leaveLineDrawing(std::string& out);
  // Whether the terminal shows no glyph at all, on the whole screen or on one row.
  bool showsNoGlyph() const;
  bool rowShowsNoGlyph(int row) const;

 private:
  struct Move;
  Move plan(int row, int column) const;
  void emit(const Move& way, int row, int column, std::string& out);
  int margin() const { return head_.scrollBottom <= 0 ? shownRows_ : head_.scrollBottom; }
  // Inline: they are asked for every cell a frame looks at.
  std::string_view glyph(std::uint8_t code) const {
    if (code == ' ' || code == 0 || code == 255) return " ";
    return utf8_ ? cp437Utf8(code) : (*glyphs_)[code].text();
  }
  // A glyph drawn as a blank in reverse video (the full block outside UTF-8).
  bool reverseGlyph(std::uint8_t code) const {
    return !utf8_ && (*glyphs_)[code].form == Glyph::Form::ReverseBlank;
  }
  void penFor(const Cell& cell, std::string& out);
  bool penFits(const Cell& cell) const;
  void shiftFor(const Cell& cell, std::string& out);
  void reverseOffForErase(std::string& out);
  bool shiftFits(const Cell& cell) const;
  void put(int column, const Cell& cell, std::string& out);
  void paint(const Screen& target, Cell erased, std::uint32_t rows, const Cell& fill,
             std::string& out);
  int asciiRun(const Cell* want, int column, std::uint8_t erasedBackground, char* run,
               std::size_t& length) const;
  bool fill(const Cell* want, int column, int limit, std::string& out);
  void moveRight(const Screen& target, int row, int column, std::string& out);
  int diffCells(const Cell* shown, const Cell* want, const Screen& target, int row, int from,
                bool stopAtBlankTail, std::string& out,
                std::size_t limit = std::numeric_limits<std::size_t>::max());
  void diffRow(const Screen& target, int row, std::string& out);

  // Scratch for the two ways of ending a row, kept so that no frame allocates for them. It holds
  // no state: a copy of the view starts with buffers of its own.
  struct Scratch {
    std::string plainTail;
    std::string erasedTail;
    Scratch() = default;
    Scratch(const Scratch&) {}
    Scratch& operator=(const Scratch&) { return *this; }
  };

  // The cells as raw storage: every one is written (clearAndPaint) before any is read, so none is
  // set up when a view is made, and a view's pages are touched only once it is used.
  Cell* cells() { return std::launder(reinterpret_cast<Cell*>(cellBytes_)); }
  const Cell* cells() const { return std::launder(reinterpret_cast<const Cell*>(cellBytes_)); }
  alignas(Cell) std::byte cellBytes_[sizeof(Screen)];
  // Rows known to show nothing but erased cells of erased_ (bit r - 1 for row r): set by a clear
  // and a scroll, kept by painting where the row stays erased, dropped by a diff that writes it.
  std::uint32_t erasedRows_ = 0;
  Cell erased_{};
  Head head_;
  bool lineFeedReturns_ = false;
  int shownRows_ = kRows;
  Scratch scratch_;
  const GlyphTable* glyphs_ = &utf8Glyphs();
  bool utf8_ = true;  // as glyphs_ says: every glyph plain, so the checks below are skipped
  bool backgroundErase_ = true;
  bool brightByBold_ = false;
};

}  // namespace pk
