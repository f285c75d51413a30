// What the screen's bytes depend on in the terminal at hand, as plain values: whether erased
// cells take the pen's background, the character set the locale names, and the terminal's
// line-drawing set. Read once at start-up from the terminal's terminfo description and the
// locale's variables; the renderer takes the values, so it is tested without a terminal.
#pragma once

#include <string>
#include <string_view>

namespace pk {

// The line-drawing set of a VT100, for a description that names none: shifted in and out by
// designating it into G0, each VT100 character standing for itself.
inline constexpr std::string_view kVt100EnterLineDrawing = "\x1b(0";
inline constexpr std::string_view kVt100ExitLineDrawing = "\x1b(B";
inline constexpr std::string_view kVt100LineDrawingPairs =
    "``aaffggjjkkllmmnnooppqqrrssttuuvvwwxxyyzz{{||}}~~";

// The cursor's sequences of the VT220 and later, for a description that names none.
inline constexpr std::string_view kVt100HideCursor = "\x1b[?25l";
inline constexpr std::string_view kVt100ShowCursor = "\x1b[?25h";
// The cursor's colour for the run: light grey, which shows on the program's black.
inline constexpr const char* kCursorColour = "#aaaaaa";

struct TerminalCapabilities {
  // Erasing and scrolling fill cells in the pen's background (terminfo `bce`); without it they
  // take the terminal's own default background.
  bool backgroundErase = true;
  // The locale's character set is UTF-8; otherwise only ASCII and the line-drawing set are sent.
  bool utf8 = true;
  // Sent once before the line-drawing set is used (`enacs`); often empty.
  std::string enableLineDrawing;
  // Shift into and out of the line-drawing set (`smacs`, `rmacs`).
  std::string enterLineDrawing{kVt100EnterLineDrawing};
  std::string exitLineDrawing{kVt100ExitLineDrawing};
  // Pairs of a VT100 line-drawing character and what this terminal is sent for it (`acsc`).
  std::string lineDrawingPairs{kVt100LineDrawingPairs};
  // The cursor hidden and shown (`civis`, `cnorm`).
  std::string hideCursor{kVt100HideCursor};
  std::string showCursor{kVt100ShowCursor};
  // The cursor's colour set for the run and put back (`Cs` with kCursorColour, `Cr`): without it
  // a terminal may draw the cursor in its own default foreground, which can be the black of the
  // program's background. Empty when the description has no way to set it.
  std::string setCursorColour;
  std::string resetCursorColour;
  // Where the colour cannot be set and the terminal draws its cursor in its default foreground,
  // which may be the program's black: the cursor is drawn as a light block in its cell instead,
  // and the terminal's stays hidden.
  bool drawnCursor = false;
  // The description has 8 colours and bold, so the bright ones are bold and a colour of 30-37,
  // and normal ones end bold (SGR 22): the Linux console takes 90-97 as bold and keeps it through
  // a later 30-37. Otherwise they are SGR 90-97, as setaf gives colours 8-15 where it has them.
  bool brightByBold = false;
  friend bool operator==(const TerminalCapabilities&, const TerminalCapabilities&) = default;
};

// Whether the locale that these variables name has UTF-8 as its character set: the first of
// LC_ALL, LC_CTYPE and LANG that is set and not empty names it; none names C, which is ASCII.
// Decided by the name's codeset part (".UTF-8", ".utf8"), or by a name that is a codeset alone;
// a language's name without one ("en_US") is not UTF-8. Reading the variables costs under a
// microsecond; asking setlocale costs some 50 (and fails for a locale not installed, though the
// terminal's character set is still the one named).
bool localeIsUtf8(const char* lcAll, const char* lcCtype, const char* lang);

// A capability string as it is to be sent: padding ("$<5>", "$<2/>") left out.
std::string withoutPadding(std::string_view capability);

// The terminal named by TERM, through its terminfo description, and the locale from the
// environment. An unknown or missing description keeps the defaults above, which are those of
// the xterm family.
TerminalCapabilities describeTerminal();

}  // namespace pk
