// What the terminal is known to show (cells, cursor, pen, scroll region), and the cheapest bytes
// that change it: cursor moves, pen changes, cells, line erase, clear, region scroll.
#pragma once

#include <cstdint>
#include <string>

#include "console/text_console.hpp"

namespace pk {

// SGR colour parameter for a PC palette colour: the PC order (blue 1, red 4) is not the ANSI one.
int sgrForeground(int pcColour);
int sgrBackground(int pcColour);

class TerminalView {
 public:
  // Row or column 0: unknown, so the next move is absolute.
  void forget();
  // With the terminal's output processing on, a line feed also returns the carriage.
  void setLineFeedReturns(bool returns) { lineFeedReturns_ = returns; }

  std::string moveTo(int row, int column) const;
  void move(int row, int column, std::string& out);
  void diff(const Screen& target, std::string& out);
  void clearAll(std::uint8_t background, std::string& out);
  void scroll(int rows, std::string& out);

  int row() const { return row_; }
  int column() const { return column_; }

 private:
  struct Pen {
    std::uint8_t foreground = 7;
    std::uint8_t background = 0;
    bool blink = false;
  };

  int margin() const { return scrollBottom_ == 0 ? kRows : scrollBottom_; }
  void penFor(const Cell& cell, std::string& out);
  bool penFits(const Cell& cell) const;
  Cell shownAs(const Cell& cell) const;
  void put(int row, int column, const Cell& cell, std::string& out);
  Cell& at(int row, int column) { return cells_[(row - 1) * kColumns + (column - 1)]; }
  void diffRow(const Screen& target, int row, int from, int blankTail, std::string& out);

  Screen cells_{};
  int row_ = 0;
  int column_ = 0;
  bool penKnown_ = false;
  Pen pen_;
  int scrollBottom_ = 0;  // 0: no region set; 24 once rows 1 to 24 are the region
  bool lineFeedReturns_ = false;
};

}  // namespace pk
