// The glyphs of the 256 codes for a terminal: the code page 437 table as UTF-8, or, outside
// UTF-8, each code as the line-drawing character of the same shape (double lines as single ones),
// the VT100 arrows, or the nearest ASCII character; '?' where there is none.
#include "terminal/glyph_table.hpp"

#include <deque>
#include <utility>

#include "terminal/cp437.hpp"

namespace pk {

namespace {

// A code drawn through the line-drawing set: its VT100 character and the ASCII character sent
// when the terminal's set lacks it.
struct LineDrawn {
  std::uint8_t code;
  char vt100;
  char ascii;
};

constexpr LineDrawn kLineDrawn[] = {
    // Single lines, and the double and mixed ones drawn as single lines of the same shape.
    {179, 'x', '|'},
    {186, 'x', '|'},  // │ ║
    {196, 'q', '-'},
    {205, 'q', '-'},  // ─ ═
    {218, 'l', '+'},
    {201, 'l', '+'},
    {213, 'l', '+'},
    {214, 'l', '+'},  // ┌ ╔ ╒ ╓
    {191, 'k', '+'},
    {187, 'k', '+'},
    {183, 'k', '+'},
    {184, 'k', '+'},  // ┐ ╗ ╖ ╕
    {192, 'm', '+'},
    {200, 'm', '+'},
    {211, 'm', '+'},
    {212, 'm', '+'},  // └ ╚ ╙ ╘
    {217, 'j', '+'},
    {188, 'j', '+'},
    {189, 'j', '+'},
    {190, 'j', '+'},  // ┘ ╝ ╜ ╛
    {195, 't', '+'},
    {204, 't', '+'},
    {198, 't', '+'},
    {199, 't', '+'},  // ├ ╠ ╞ ╟
    {180, 'u', '+'},
    {185, 'u', '+'},
    {181, 'u', '+'},
    {182, 'u', '+'},  // ┤ ╣ ╡ ╢
    {193, 'v', '+'},
    {202, 'v', '+'},
    {207, 'v', '+'},
    {208, 'v', '+'},  // ┴ ╩ ╧ ╨
    {194, 'w', '+'},
    {203, 'w', '+'},
    {209, 'w', '+'},
    {210, 'w', '+'},  // ┬ ╦ ╤ ╥
    {197, 'n', '+'},
    {206, 'n', '+'},
    {215, 'n', '+'},
    {216, 'n', '+'},  // ┼ ╬ ╫ ╪
    // Arrows: only some terminals have them.
    {24, '-', '^'},
    {25, '.', 'v'},
    {26, '+', '>'},
    {27, ',', '<'},  // ↑ ↓ → ←
    // Shades, the small square, and symbols the set has.
    {176, 'a', '#'},
    {177, 'a', '#'},
    {178, 'a', '#'},
    {254, '0', '#'},  // ░ ▒ ▓ ■
    {4, '`', '+'},
    {7, '~', 'o'},
    {249, '~', '.'},
    {250, '~', '.'},  // ♦ • ∙ ·
    {248, 'f', '\''},
    {241, 'g', '#'},
    {243, 'y', '<'},
    {242, 'z', '>'},  // ° ± ≤ ≥
    {227, '{', '*'},
    {156, '}', 'f'},  // π £
};

// The nearest ASCII character of every other code from 128 on: letters without their accents.
constexpr char kAsciiHigh[] =
    "CueaaaaceeeiiiAAEaAooouuyOUc?YPfaiounNao?--?"
    "?!<>"                                              // 128-175
    "################################################"  // 176-223: most drawn, as above
    "aBGpSsut???d??e?=#><()/~'..vn2# ";                 // 224-255
static_assert(sizeof(kAsciiHigh) - 1 == 128);

// The codes below 32 are the PC's graphic forms; those with a plain likeness.
constexpr char asciiOfLowCode(std::uint8_t code) {
  switch (code) {
    case 0:
      return ' ';
    case 9:
      return 'o';
    case 16:
      return '>';
    case 17:
      return '<';
    case 18:
      return '|';
    case 19:
      return '!';
    case 29:
      return '-';
    case 30:
      return '^';
    case 31:
      return 'v';
    default:
      return '?';
  }
}

constexpr Glyph oneByte(char byte, Glyph::Form form) {
  Glyph glyph;
  glyph.bytes[0] = byte;
  glyph.size = 1;
  glyph.form = form;
  return glyph;
}

// Both tables made as the program is compiled: a start-up only copies the one it needs.
constexpr std::array<Glyph, 256> kUtf8Glyphs = [] {
  std::array<Glyph, 256> glyphs{};
  for (std::size_t code = 0; code < glyphs.size(); ++code) {
    const std::string_view utf8 = cp437Utf8(static_cast<std::uint8_t>(code));
    for (std::size_t i = 0; i < utf8.size(); ++i)
      glyphs[code].bytes[i] = utf8[i];
    glyphs[code].size = static_cast<std::uint8_t>(utf8.size());
  }
  return glyphs;
}();

// The ASCII glyphs, before the line-drawing set's are put in.
constexpr std::array<Glyph, 256> kAsciiGlyphs = [] {
  std::array<Glyph, 256> glyphs{};
  for (int code = 0; code < 256; ++code) {
    const char ascii = code < 32     ? asciiOfLowCode(static_cast<std::uint8_t>(code))
                       : code < 127  ? static_cast<char>(code)
                       : code == 127 ? '?'
                                     : kAsciiHigh[code - 128];
    glyphs[static_cast<std::size_t>(code)] = oneByte(ascii, Glyph::Form::Plain);
  }
  glyphs[255] = oneByte(' ', Glyph::Form::Plain);
  glyphs[219] = oneByte(' ', Glyph::Form::ReverseBlank);  // █
  return glyphs;
}();

}  // namespace

GlyphTable::GlyphTable() : glyphs_(kUtf8Glyphs) {}

GlyphTable::GlyphTable(const TerminalCapabilities& terminal) {
  if (terminal.utf8) {
    glyphs_ = kUtf8Glyphs;
    return;
  }
  glyphs_ = kAsciiGlyphs;
  utf8_ = false;
  enable_ = terminal.enableLineDrawing;
  enter_ = terminal.enterLineDrawing;
  exit_ = terminal.exitLineDrawing;
  // Only a printable ASCII byte is taken from the pairs: outside UTF-8 the locale's character set
  // is ASCII or one that agrees with it there, and a control byte would act rather than show
  // (some descriptions map to code page 437's bytes, for terminals that show those).
  // The pairs read once: each VT100 character's byte in this terminal's set, the first pair
  // that names it.
  const std::string& pairs = terminal.lineDrawingPairs;
  auto printable = [](char byte) { return byte >= ' ' && byte <= '~'; };
  std::array<char, 128> drawnAs{};
  for (std::size_t i = 0; i + 1 < pairs.size(); i += 2) {
    const auto vt100 = static_cast<unsigned char>(pairs[i]);
    if (vt100 < drawnAs.size() && drawnAs[vt100] == 0 && printable(pairs[i + 1])) {
      drawnAs[vt100] = pairs[i + 1];
    }
  }
  for (const LineDrawn& drawn : kLineDrawn) {
    const char byte = drawnAs[static_cast<unsigned char>(drawn.vt100)];
    glyphs_[drawn.code] = byte != 0 ? oneByte(byte, Glyph::Form::LineDrawing)
                                    : oneByte(drawn.ascii, Glyph::Form::Plain);
  }
}

const GlyphTable& utf8Glyphs() {
  static const GlyphTable table;
  return table;
}

const GlyphTable& glyphsFor(const TerminalCapabilities& terminal) {
  if (terminal.utf8) return utf8Glyphs();
  static std::deque<std::pair<TerminalCapabilities, GlyphTable>> tables;  // stable addresses
  for (const auto& [kind, table] : tables) {
    if (kind == terminal) return table;
  }
  return tables.emplace_back(terminal, GlyphTable(terminal)).second;
}

}  // namespace pk
