// The terminals that differ from the xterm family: one without background erase, one outside
// UTF-8 (through the line-drawing set), one without an alternate screen. The renderer's frames go
// into libvterm playing that kind, and every cell must show the model; the kind's facts come from
// the terminal's description and the locale's name.
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "terminal/cp437.hpp"
#include "terminal/glyph_table.hpp"
#include "terminal/renderer.hpp"
#include "terminal/terminal_description.hpp"
#include "tests/support/random_changes.hpp"
#include "tests/support/utf8.hpp"
#include "tests/support/vt_screen.hpp"

namespace pk {
namespace {

// The VT100's line-drawing set, the characters from ` to ~, as libvterm draws them (its ≤ and ≥
// are the slanted forms).
char32_t vt100LineDrawing(char c) {
  static constexpr char32_t kFrom0x60[] = {
      0x25C6, 0x2592, 0x2409, 0x240C, 0x240D, 0x240A, 0x00B0, 0x00B1,  // ` a b c d e f g
      0x2424, 0x240B, 0x2518, 0x2510, 0x250C, 0x2514, 0x253C, 0x23BA,  // h i j k l m n o
      0x23BB, 0x2500, 0x23BC, 0x23BD, 0x251C, 0x2524, 0x2534, 0x252C,  // p q r s t u v w
      0x2502, 0x2A7D, 0x2A7E, 0x03C0, 0x2260, 0x00A3, 0x00B7,          // x y z { | } ~
  };
  return c >= 0x60 && c <= 0x7e ? kFrom0x60[c - 0x60] : static_cast<char32_t>(c);
}

bool isBlank(std::uint8_t code) {
  return code == ' ' || code == 0 || code == 255;
}

// The cell as a terminal of this kind must show it.
struct Look {
  char32_t ch;
  bool reverse;
};
Look lookOf(const GlyphTable& glyphs, std::uint8_t code) {
  if (isBlank(code)) return {U' ', false};
  const Glyph& glyph = glyphs[code];
  switch (glyph.form) {
    case Glyph::Form::LineDrawing:
      return {vt100LineDrawing(glyph.bytes[0]), false};
    case Glyph::Form::ReverseBlank:
      return {U' ', true};
    case Glyph::Form::Plain:
      break;
  }
  return {test::decodeOneUtf8(glyph.text()).value_or(U'?'), false};
}

void expectShows(const test::VtScreen& screen, const TextConsole& model, const GlyphTable& glyphs) {
  for (int row = 1; row <= kRows; ++row) {
    for (int column = 1; column <= kColumns; ++column) {
      const Cell& want = model.cell(row, column);
      const test::VtCell got = screen.cell(row, column);
      const Look look = lookOf(glyphs, want.character);
      ASSERT_EQ(got.ch, look.ch) << "cell " << row << "," << column;
      ASSERT_EQ(got.bg, want.background) << "cell " << row << "," << column;
      ASSERT_EQ(got.reverse, look.reverse) << "cell " << row << "," << column;
      if (!isBlank(want.character)) {
        ASSERT_EQ(got.fg, want.foreground) << "cell " << row << "," << column;
        ASSERT_EQ(got.blink, want.blink) << "cell " << row << "," << column;
      }
    }
  }
  ASSERT_EQ(screen.cursorVisible(), model.cursorVisible());
  if (model.cursorVisible()) {
    ASSERT_EQ(screen.cursor(), (std::pair{model.cursorRow(), model.cursorColumn()}));
  }
}

// A terminal of the screen family outside UTF-8: the set shifted in and out, made ready first.
TerminalCapabilities shiftedLineDrawing() {
  TerminalCapabilities terminal;
  terminal.utf8 = false;
  terminal.enableLineDrawing = "\x1b(B\x1b)0";
  terminal.enterLineDrawing = "\x0e";
  terminal.exitLineDrawing = "\x0f";
  return terminal;
}

struct Kind {
  const char* name;
  TerminalCapabilities terminal;
  test::VtKind screen{terminal.backgroundErase, true, terminal.utf8};  // as the emulator plays it
};
void PrintTo(const Kind& kind, std::ostream* out) {
  *out << kind.name;
}

Kind noBackgroundErase() {
  Kind kind{"no background erase", {}};
  kind.terminal.backgroundErase = false;
  return kind;
}
Kind asciiWithVt100Set() {
  Kind kind{"C locale, VT100 set", {}};
  kind.terminal.utf8 = false;
  return kind;
}
Kind screenInCLocale() {
  Kind kind{"C locale, no background erase, shifted set", shiftedLineDrawing()};
  kind.terminal.backgroundErase = false;
  kind.screen.backgroundErase = false;
  return kind;
}

// A terminal as its description on this machine and a locale give it.
TerminalCapabilities described(const char* term, const char* locale) {
  struct Saved {
    const char* name;
    std::optional<std::string> value;
  };
  Saved saved[] = {{"TERM", {}}, {"LC_ALL", {}}};
  for (Saved& variable : saved) {
    if (const char* value = std::getenv(variable.name)) variable.value = value;
  }
  setenv("TERM", term, 1);
  setenv("LC_ALL", locale, 1);
  const TerminalCapabilities terminal = describeTerminal();
  for (const Saved& variable : saved) {
    if (variable.value) {
      setenv(variable.name, variable.value->c_str(), 1);
    } else {
      unsetenv(variable.name);
    }
  }
  return terminal;
}

// The Linux console: no alternate screen, and bright colours that are bold, which it keeps.
Kind linuxConsole(const char* name, const char* locale) {
  Kind kind{name, described("linux", locale)};
  kind.screen.alternateScreen = false;
  kind.screen.brightIsBold = true;
  return kind;
}
// mlterm in a C locale: its description's 8 colours take bold for bright, and it draws a blank
// sent in the line-drawing set as a box.
Kind mltermInCLocale() {
  Kind kind{"mlterm, C locale", described("mlterm", "C")};
  kind.screen.brightIsBold = true;
  kind.screen.blankInLineDrawingIsBox = true;
  return kind;
}

class TerminalKindTest : public ::testing::TestWithParam<Kind> {
 protected:
  void SetUp() override {
    renderer.setTerminal(GetParam().terminal);
    screen.feed(kEnterFullScreen);
    model.setUpScreen();
  }
  std::string frame() {
    std::string bytes;
    renderer.render(model, model.takeScrolls(), bytes);
    screen.feed(bytes);
    expectShows(screen, model, glyphs);
    return bytes;
  }

  const GlyphTable glyphs{GetParam().terminal};
  TextConsole model;
  Renderer renderer;
  test::VtScreen screen{kRows, kColumns, GetParam().screen};
};

// Random frames of every code, colour, scroll and clear: the screen stays exact, every blank in
// its own background; outside UTF-8 no byte above 127 is sent.
TEST_P(TerminalKindTest, RandomFramesStayExact) {
  // Chart-like runs as well: the full block, the axis and its tees.
  test::RandomChanges changes(
      4242, kRows, kColumns, 7, {[](TextConsole& model, test::RandomChanges& random) {
        model.writeText(std::string(static_cast<std::size_t>(random.pick(1, 5)),
                                    static_cast<char>(random.pick(0, 1) == 0 ? 219 : 196)));
      }});
  for (int step = 0; step < 300; ++step) {
    changes.changeSome(model);
    SCOPED_TRACE(step);
    frame();
    if (HasFatalFailure()) return;
    if (changes.pick(0, 50) == 0) renderer.invalidate();
  }
  if (!GetParam().terminal.utf8) {
    for (const char byte : screen.received())
      ASSERT_LT(static_cast<unsigned char>(byte), 128u);
  }
}

// A frame that is cheapest cleared first where erases keep the background, right after the first
// (no scroll between): it keeps the terminal's kind like every other frame.
TEST_P(TerminalKindTest, AFrameClearedFirstKeepsTheKind) {
  for (int row = 1; row <= kRows; ++row) {
    model.placeCursor(row, 1);
    model.writeText(std::string(70, 'x'));
  }
  frame();
  model.clearScreen();
  model.placeCursor(23, 11);
  model.writeText("\xc0\xc4\xc2\xc4");  // └─┬─
  model.placeCursor(22, 13);
  model.writeText("\xdb");  // █
  const std::string bytes = frame();
  // Where erases keep the background the clear wins; without, painting the changed cells does.
  EXPECT_EQ(bytes.find('J') != std::string::npos, GetParam().terminal.backgroundErase) << bytes;
}

// The menu's title in light green, then its list in green; a chart's row 22 (the axis's tee, a
// blank, a down arrow) and a bar: every cell as the model has it, bright or not, and no blank
// drawn as a box.
TEST_P(TerminalKindTest, TheMenusColoursAndAChartsCells) {
  model.setColors(10, 0);
  model.placeCursor(8, 25);
  model.printText("PACEKEEPERLEDGER PROGRAM");
  model.setColors(2, std::nullopt);
  model.placeCursor(10, 10);
  model.printText("E - Enter the day's data");
  model.placeCursor(20, 1);
  model.writeText("Type first letter of desired function.  ");
  frame();
  model.clearScreen();
  model.placeCursor(22, 11);
  model.writeText("\xc3 \x19  \xdb  \xdb \xc4");  // ├ ↓  █  █ ─
  model.setColors(14, std::nullopt);
  model.writeText(" \xdb\xc3");
  frame();
}

INSTANTIATE_TEST_SUITE_P(Kinds, TerminalKindTest,
                         ::testing::Values(noBackgroundErase(), asciiWithVt100Set(),
                                           screenInCLocale(),
                                           linuxConsole("Linux console", "C.UTF-8"),
                                           linuxConsole("Linux console, C locale", "C"),
                                           mltermInCLocale()),
                         [](const auto& info) {
                           std::string name;
                           for (const char* c = info.param.name; *c != '\0'; ++c)
                             if (std::isalnum(static_cast<unsigned char>(*c))) name += *c;
                           return name;
                         });

// The emulator's own kinds, which the tests here and end to end rely on: erases and scrolls in
// the default background without background erase (also when a sequence comes in two pieces),
// the alternate screen's modes ignored without one, bytes as characters outside UTF-8.
TEST(EmulatedKinds, EachKindAsItsTerminalsDo) {
  struct Case {
    const char* what;
    std::string_view bytes;
    int row, column;  // the cell to look at
    int bceBackground, noBceBackground;
  };
  const int blue = 1;
  const int none = test::kDefaultColor;
  const Case cases[] = {
      {"clear", "\x1b[44m\x1b[2J", 10, 10, blue, none},
      {"line erase", "\x1b[44m\x1b[3;5H\x1b[K", 3, 80, blue, none},
      {"scroll up", "\x1b[44m\x1b[S", 25, 1, blue, none},
      {"line feed at the bottom", "\x1b[44m\x1b[25H\n", 25, 40, blue, none},
      {"insert line", "\x1b[44m\x1b[L", 1, 1, blue, none},
      {"in pieces", "\x1b[4|4m\x1b|[2|J", 7, 7, blue, none},
      {"the pen stays after", "\x1b[44m\x1b[2Jx", 1, 1, blue, blue},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (const bool erase : {true, false}) {
      test::VtScreen screen{kRows, kColumns, test::VtKind{erase, true, true}};
      std::string_view rest = c.bytes;
      for (std::size_t bar = rest.find('|'); !rest.empty(); bar = rest.find('|')) {
        screen.feed(rest.substr(0, bar));
        rest = bar == std::string_view::npos ? "" : rest.substr(bar + 1);
      }
      EXPECT_EQ(screen.cell(c.row, c.column).bg, erase ? c.bceBackground : c.noBceBackground);
    }
  }
  for (const bool alternate : {true, false}) {
    test::VtScreen screen{kRows, kColumns, test::VtKind{true, alternate, true}};
    screen.feed("\x1b[?1049h\x1b[5;5H\x1b[?1049l");
    EXPECT_EQ(screen.cursor(), (alternate ? std::pair{1, 1} : std::pair{5, 5}));
  }
  test::VtScreen latin{kRows, kColumns, test::VtKind{true, true, false}};
  latin.feed("\xc3\xa9");
  EXPECT_EQ(latin.cursor(), (std::pair{1, 3}));
}

// Without background erase nothing is erased in a colour: a blank black screen is painted, and
// a scroll paints the rows it brings in.
TEST(BackgroundErase, WithoutItBlanksArePaintedAndWithItErased) {
  for (const bool erase : {true, false}) {
    SCOPED_TRACE(erase);
    TerminalCapabilities terminal;
    terminal.backgroundErase = erase;
    Renderer renderer;
    renderer.setTerminal(terminal);
    TextConsole model;
    model.setUpScreen();
    for (int row = 1; row <= kRows; ++row) {
      model.placeCursor(row, 1);
      model.writeText("row " + std::to_string(row));
    }
    std::string first;
    renderer.render(model, model.takeScrolls(), first);
    model.placeCursor(24, 1);
    model.endLine();
    std::string scrolled;
    renderer.render(model, model.takeScrolls(), scrolled);
    test::VtScreen screen{kRows, kColumns, test::VtKind{erase, true, true}};
    screen.feed(first + scrolled);
    for (int row = 1; row <= kRows; ++row) {
      for (int column = 1; column <= kColumns; ++column)
        ASSERT_EQ(screen.cell(row, column).bg, 0) << row << "," << column;
    }
    if (erase) {
      EXPECT_LT(first.size(), 300u);  // the blanks erased
    } else {
      EXPECT_GT(first.size(), std::size_t{kRows * kColumns} - 200);  // every cell written
      EXPECT_LT(scrolled.size(), 2u * kColumns);  // still a scroll, and one row painted
    }
  }
}

// The glyphs of the chart and a few others, by kind of terminal: UTF-8 as ever; the line-drawing
// set where the description offers the shape; ASCII otherwise.
TEST(GlyphTable, ChartGlyphsByKind) {
  TerminalCapabilities xterm;  // the xterm family's set: no arrows in it
  xterm.utf8 = false;
  xterm.lineDrawingPairs = "``aaffggiijjkkllmmnnooppqqrrssttuuvvwwxxyyzz{{||}}~~";
  TerminalCapabilities screenFamily = shiftedLineDrawing();
  screenFamily.lineDrawingPairs =
      "++,,--..00``aaffgghhiijjkkllmmnnooppqqrrssttuuvvwwxxyyzz{{||}}~~";
  using F = Glyph::Form;
  struct Case {
    std::uint8_t code;
    F xtermForm;
    char xtermByte;
    F screenForm;
    char screenByte;
  };
  const Case cases[] = {
      {192, F::LineDrawing, 'm', F::LineDrawing, 'm'},    // └
      {194, F::LineDrawing, 'w', F::LineDrawing, 'w'},    // ┬
      {195, F::LineDrawing, 't', F::LineDrawing, 't'},    // ├
      {196, F::LineDrawing, 'q', F::LineDrawing, 'q'},    // ─
      {205, F::LineDrawing, 'q', F::LineDrawing, 'q'},    // ═ as a single line
      {219, F::ReverseBlank, ' ', F::ReverseBlank, ' '},  // █
      {24, F::Plain, '^', F::LineDrawing, '-'},           // ↑
      {25, F::Plain, 'v', F::LineDrawing, '.'},           // ↓
      {130, F::Plain, 'e', F::Plain, 'e'},                // é
      {'A', F::Plain, 'A', F::Plain, 'A'},
      {1, F::Plain, '?', F::Plain, '?'},  // ☺
  };
  const GlyphTable forXterm(xterm);
  const GlyphTable forScreen(screenFamily);
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.code));
    EXPECT_EQ(forXterm[c.code].form, c.xtermForm);
    EXPECT_EQ(forXterm[c.code].text(), std::string(1, c.xtermByte));
    EXPECT_EQ(forScreen[c.code].form, c.screenForm);
    EXPECT_EQ(forScreen[c.code].text(), std::string(1, c.screenByte));
  }
  // A description for terminals that show code page 437's own bytes maps to those and to control
  // bytes: none is sent, the ASCII forms are.
  TerminalCapabilities pcAnsi = xterm;
  pcAnsi.enterLineDrawing = "\x1b[11m";
  pcAnsi.exitLineDrawing = "\x1b[10m";
  pcAnsi.lineDrawingPairs =
      "+\020,\021-\030.\031"
      "0\333`\004a\261f\370g\361h\260j\331k\277l\332m\300n\305o~p\304q\304r\304"
      "s_t\303u\264v\301w\302x\263y\363z\362{\343|\330}\234~\376";
  const GlyphTable forPcAnsi(pcAnsi);
  EXPECT_EQ(forPcAnsi[196].text(), "-");
  EXPECT_EQ(forPcAnsi[192].text(), "+");
  EXPECT_EQ(forPcAnsi[24].text(), "^");
  const GlyphTable utf8;
  for (int code = 0; code < 256; ++code) {
    const auto c = static_cast<std::uint8_t>(code);
    EXPECT_EQ(utf8[c].text(), cp437Utf8(c));
    EXPECT_EQ(utf8[c].form, F::Plain);
    for (const GlyphTable* table : {&forXterm, &forScreen, &forPcAnsi}) {
      ASSERT_EQ((*table)[c].size, 1) << code;
      EXPECT_GE((*table)[c].bytes[0], ' ') << code;
      EXPECT_LE((*table)[c].bytes[0], '~') << code;
    }
    EXPECT_NE(forPcAnsi[c].form, F::LineDrawing) << code;
  }
}

TEST(TerminalDescription, LocaleNamesUtf8ByTheFirstVariableSet) {
  struct Case {
    const char* lcAll;
    const char* lcCtype;
    const char* lang;
    bool utf8;
  };
  const Case cases[] = {
      {nullptr, nullptr, nullptr, false},  // nothing set: C
      {nullptr, nullptr, "C.UTF-8", true},
      {nullptr, nullptr, "en_US.utf8", true},
      {nullptr, nullptr, "de_DE.UTF-8@euro", true},
      {nullptr, nullptr, "en_US", false},  // no codeset: the language's own, not UTF-8
      {nullptr, nullptr, "en_US.ISO-8859-1", false},
      {nullptr, nullptr, "POSIX", false},
      {nullptr, "UTF-8", nullptr, true},     // a codeset alone
      {"C", nullptr, "en_US.UTF-8", false},  // LC_ALL before everything
      {"", nullptr, "en_US.UTF-8", true},    // an empty variable counts as unset
      {nullptr, "C", "en_US.UTF-8", false},  // LC_CTYPE before LANG
      {nullptr, "fr_FR.UTF-8", "C", true},
      {"C.UTF-8", "C", "C", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.lcAll ? c.lcAll : "-") + " " + (c.lcCtype ? c.lcCtype : "-") + " " +
                 (c.lang ? c.lang : "-"));
    EXPECT_EQ(localeIsUtf8(c.lcAll, c.lcCtype, c.lang), c.utf8);
  }
}

TEST(TerminalDescription, PaddingIsLeftOut) {
  EXPECT_EQ(withoutPadding("\x1b[m\x0f$<2>"), "\x1b[m\x0f");
  EXPECT_EQ(withoutPadding("\x1b(0$<2/>x"), "\x1b(0x");
  EXPECT_EQ(withoutPadding("$5"), "$5");  // not padding
}

// The descriptions themselves, read from the terminfo database of the machine.
class DescribedTerminal : public ::testing::Test {
 protected:
  void SetUp() override { saved_ = read("TERM"); }
  void TearDown() override {
    if (saved_) {
      setenv("TERM", saved_->c_str(), 1);
    } else {
      unsetenv("TERM");
    }
  }
  static std::optional<std::string> read(const char* name) {
    const char* value = std::getenv(name);
    return value ? std::optional<std::string>(value) : std::nullopt;
  }
  std::optional<std::string> saved_;
};

TEST_F(DescribedTerminal, EachKindAsItsDescriptionSays) {
  struct Case {
    const char* term;
    bool backgroundErase;
    std::string_view enter;
    std::string_view exit;
    std::string_view enable;
    bool hasArrows;
    bool brightByBold;  // 8 colours and bold
  };
  const Case cases[] = {
      {"xterm-256color", true, "\x1b(0", "\x1b(B", "", false, false},
      {"screen", false, "\x0e", "\x0f", "\x1b(B\x1b)0", true, true},
      {"vt100", false, "\x0e", "\x0f", "\x1b(B\x1b)0", false, false},  // no colours at all
      {"linux", true, "\x0e", "\x0f", "\x1b)0", true, true},
      {"mlterm", true, "\x1b(0", "\x1b(B", "", false, true},
      {"no-such-terminal", true, "\x1b(0", "\x1b(B", "", false, false},  // the defaults
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.term);
    setenv("TERM", c.term, 1);
    const TerminalCapabilities terminal = describeTerminal();
    EXPECT_EQ(terminal.backgroundErase, c.backgroundErase);
    EXPECT_EQ(terminal.enterLineDrawing, c.enter);
    EXPECT_EQ(terminal.exitLineDrawing, c.exit);
    EXPECT_EQ(terminal.enableLineDrawing, c.enable);
    EXPECT_EQ(terminal.lineDrawingPairs.find('.') != std::string::npos, c.hasArrows);
    EXPECT_EQ(terminal.brightByBold, c.brightByBold);
    EXPECT_NE(terminal.lineDrawingPairs.find("qq"), std::string::npos);
  }
}

// The ways out: a screen with something on it leaves the cursor on the last row, below the
// last row's text when it has some; the quit's blank screen leaves it at the top.
TEST(LeavingTheFullScreen, CursorOnTheLastRowUnlessTheScreenIsBlank) {
  struct Case {
    const char* what;
    bool backgroundErase;
    int textRow;  // 0: a blank screen; -1: nothing rendered
    std::string_view bytes;
    int cursorRow;  // on a terminal without an alternate screen
    int textRowAfter;
  };
  const Case cases[] = {
      {"the quit's blank screen", true, 0, "\x1b[r\x1b[0m\x1b[?7h\x1b[?25h\x1b[?1049l", 1, 0},
      {"blank, no background erase", false, 0, "\x1b[r\x1b[0m\x1b[2J\x1b[?7h\x1b[?25h\x1b[?1049l",
       1, 0},
      {"the menu's rows", true, 20, "\x1b[r\x1b[0m\x1b[25H\x1b[?7h\x1b[?25h\x1b[?1049l", 25, 20},
      {"text on the last row", true, 25, "\x1b[r\x1b[0m\x1b[25H\n\x1b[?7h\x1b[?25h\x1b[?1049l", 25,
       24},
      {"nothing known", true, -1, kLeaveUnknownScreen, 25, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TerminalCapabilities terminal;
    terminal.backgroundErase = c.backgroundErase;
    Renderer renderer;
    renderer.setTerminal(terminal);
    TextConsole model;
    model.setUpScreen();
    if (c.textRow > 0) {
      model.placeCursor(c.textRow, 1);
      model.writeText("kept");
    }
    std::string bytes;
    if (c.textRow >= 0) renderer.render(model, model.takeScrolls(), bytes);
    test::VtScreen screen{kRows, kColumns, test::VtKind{c.backgroundErase, false, true}};
    screen.feed(kEnterFullScreen);
    screen.feed(bytes);
    std::string leave;
    renderer.leave(leave);
    EXPECT_EQ(leave, c.bytes);
    screen.feed(leave);
    EXPECT_EQ(screen.cursor(), (std::pair{c.cursorRow, 1}));
    if (c.textRowAfter > 0) {
      EXPECT_EQ(screen.rowText(c.textRowAfter).substr(0, 4), "kept");
    }
  }
}

}  // namespace
}  // namespace pk
