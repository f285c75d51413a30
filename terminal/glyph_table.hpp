// What the terminal is sent for each of the 256 character codes of a screen cell: in a UTF-8
// locale the code page 437 glyph as UTF-8; otherwise ASCII, a character of the terminal's
// line-drawing set (box-drawing, arrows where the terminal has them), or, for the full block, a
// blank in reverse video.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "terminal/terminal_description.hpp"

namespace pk {

struct Glyph {
  enum class Form : std::uint8_t {
    Plain,         // sent as it is, outside the line-drawing set
    LineDrawing,   // sent while shifted into the line-drawing set
    ReverseBlank,  // a blank in reverse video: the foreground colour fills the cell
  };
  char bytes[4] = {};
  std::uint8_t size = 0;
  Form form = Form::Plain;
  std::string_view text() const { return {bytes, size}; }
};

class GlyphTable {
 public:
  // The UTF-8 glyphs.
  GlyphTable();
  // The glyphs for this terminal: UTF-8, or the line-drawing set with ASCII besides.
  explicit GlyphTable(const TerminalCapabilities& terminal);

  const Glyph& operator[](std::uint8_t code) const { return glyphs_[code]; }
  // Whether the glyphs are UTF-8; otherwise some are drawn in the line-drawing set, and the full
  // block in reverse video.
  bool utf8() const { return utf8_; }
  const std::string& enableLineDrawing() const { return enable_; }
  const std::string& enterLineDrawing() const { return enter_; }
  const std::string& exitLineDrawing() const { return exit_; }

 private:
  std::array<Glyph, 256> glyphs_{};
  bool utf8_ = true;
  std::string enable_;
  std::string enter_;
  std::string exit_;
};

// The UTF-8 table, shared by every view that was given none.
const GlyphTable& utf8Glyphs();
// The table for this terminal, kept for the whole run: one per kind of terminal met (a run meets
// one), so that views and renderers refer to it freely however they are copied.
const GlyphTable& glyphsFor(const TerminalCapabilities& terminal);

}  // namespace pk
