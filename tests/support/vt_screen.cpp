// The libvterm screen behind VtScreen: its callbacks, and cells turned into text and PC colours.
#include "tests/support/vt_screen.hpp"

#include <vterm.h>

#include <sstream>
#include <stdexcept>

#include "tests/support/utf8.hpp"

namespace pk::test {

namespace {

int colorNumber(const VTermColor& color, bool foreground) {
  bool isDefault =
      foreground ? VTERM_COLOR_IS_DEFAULT_FG(&color) : VTERM_COLOR_IS_DEFAULT_BG(&color);
  if (isDefault) return kDefaultColor;
  if (VTERM_COLOR_IS_INDEXED(&color) && color.indexed.idx < 16) {
    return pcColorFromAnsi(color.indexed.idx);
  }
  return kOtherColor;
}

}  // namespace

// libvterm's callbacks, with access to the screen's mode flags and answer sink.
struct VtCallbacks {
  static int setTermProp(VTermProp prop, VTermValue* value, void* user) {
    auto* screen = static_cast<VtScreen*>(user);
    if (prop == VTERM_PROP_CURSORVISIBLE) screen->cursorVisible_ = value->boolean != 0;
    if (prop == VTERM_PROP_ALTSCREEN) screen->altScreen_ = value->boolean != 0;
    return 1;  // accepted: libvterm then records the mode itself
  }
  // The cursor's colour, the one operating system command the program sends: set (12;colour) and
  // put back (112).
  static int osc(const char* command, size_t length, void* user) {
    auto* screen = static_cast<VtScreen*>(user);
    const std::string_view text(command, length);
    if (text.starts_with("12;")) {
      screen->cursorColour_ = std::string(text.substr(3));
      return 1;
    }
    if (text == "112") {
      screen->cursorColour_.clear();
      return 1;
    }
    return 0;
  }
  static void output(const char* bytes, size_t length, void* user) {
    auto* screen = static_cast<VtScreen*>(user);
    if (screen->answers_) screen->answers_(std::string_view(bytes, length));
  }
};

int pcColorFromAnsi(int ansiIndex) {
  if (ansiIndex < 0 || ansiIndex > 15) return ansiIndex;
  // ANSI has red in bit 0 and blue in bit 2; the PC palette the other way round.
  return (ansiIndex & 0b1010) | ((ansiIndex & 1) << 2) | ((ansiIndex & 4) >> 2);
}

VtScreen::VtScreen(int rows, int cols, VtKind kind)
    : kind_(kind), rows_(rows), cols_(cols), vt_(vterm_new(rows, cols)) {
  vterm_set_utf8(vt_, kind.utf8 ? 1 : 0);
  vterm_output_set_callback(vt_, &VtCallbacks::output, this);
  screen_ = vterm_obtain_screen(vt_);
  state_ = vterm_obtain_state(vt_);
  static const VTermScreenCallbacks kScreenCallbacks = [] {
    VTermScreenCallbacks callbacks{};
    callbacks.settermprop = &VtCallbacks::setTermProp;
    return callbacks;
  }();
  vterm_screen_set_callbacks(screen_, &kScreenCallbacks, this);
  static const VTermParserCallbacks kFallbacks = [] {
    VTermParserCallbacks callbacks{};
    callbacks.osc = &VtCallbacks::osc;
    return callbacks;
  }();
  vterm_screen_set_unrecognised_fallbacks(screen_, &kFallbacks, this);
  vterm_screen_enable_altscreen(screen_, 1);
  vterm_screen_reset(screen_, 1);
}

VtScreen::~VtScreen() {
  vterm_free(vt_);
}

void VtScreen::feed(std::string_view bytes) {
  received_.append(bytes);
  if (kind_.backgroundErase && kind_.alternateScreen && !kind_.brightIsBold &&
      !kind_.blankInLineDrawingIsBox) {
    vterm_input_write(vt_, bytes.data(), bytes.size());
  } else {
    feedAsKind(bytes);
  }
}

// libvterm always erases in the pen's background: an erase is fed with the default background
// set around it, and the pen's own put back after.
void VtScreen::feedErase(std::string_view sequence) {
  VTermValue background;
  vterm_state_get_penattr(state_, VTERM_ATTR_BACKGROUND, &background);
  const VTermColor& color = background.color;
  if (kind_.backgroundErase || VTERM_COLOR_IS_DEFAULT_BG(&color)) {
    vterm_input_write(vt_, sequence.data(), sequence.size());
    return;
  }
  std::string fed = "\x1b[49m";
  fed += sequence;
  if (VTERM_COLOR_IS_INDEXED(&color)) {
    fed += "\x1b[48;5;" + std::to_string(color.indexed.idx) + "m";
  } else {
    fed += "\x1b[48;2;" + std::to_string(color.rgb.red) + ";" + std::to_string(color.rgb.green) +
           ";" + std::to_string(color.rgb.blue) + "m";
  }
  vterm_input_write(vt_, fed.data(), fed.size());
}

// SGR as the Linux console reads it: 90-97 as bold and 30-37 (100-107 as 40-47).
void VtScreen::feedSgr(std::string_view sequence) {
  if (!kind_.brightIsBold) {
    vterm_input_write(vt_, sequence.data(), sequence.size());
    return;
  }
  std::string fed = "\x1b[";
  std::string_view body = sequence.substr(2, sequence.size() - 3);
  for (bool first = true;; first = false) {
    const std::size_t end = body.find(';');
    const std::string_view parameter = body.substr(0, end);
    if (!first) fed += ';';
    const int value = parameter.empty() ? -1 : std::stoi(std::string(parameter));
    if (value >= 90 && value <= 97) {
      fed += "1;3" + std::to_string(value - 90);
    } else if (value >= 100 && value <= 107) {
      fed += "4" + std::to_string(value - 100);
    } else {
      fed += parameter;
    }
    if (end == std::string_view::npos) break;
    body.remove_prefix(end + 1);
  }
  fed += 'm';
  vterm_input_write(vt_, fed.data(), fed.size());
}

// Text between escape sequences: where the line-drawing set in use draws blanks as boxes, each
// blank sent in it is the set's checkerboard.
void VtScreen::feedText(std::string_view text) {
  if (!kind_.blankInLineDrawingIsBox) {
    vterm_input_write(vt_, text.data(), text.size());
    return;
  }
  std::string fed(text);
  for (char& byte : fed) {
    if (byte == '\x0e') shifted_ = 1;
    if (byte == '\x0f') shifted_ = 0;
    if (byte == ' ' && designated_[shifted_] == '0') byte = 'a';
  }
  vterm_input_write(vt_, fed.data(), fed.size());
}

// Splits the stream at the controls that erase or scroll (line feeds, index, reverse index, and
// the CSI erases, scrolls, insertions and deletions) and at the alternate screen's modes. An
// escape sequence split across two feeds is held back until its end arrives.
void VtScreen::feedAsKind(std::string_view bytes) {
  std::size_t plainFrom = 0;
  auto flushPlain = [&](std::size_t end) {
    if (end > plainFrom) feedText(bytes.substr(plainFrom, end - plainFrom));
  };
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const char byte = bytes[i];
    if (pending_.empty()) {
      if (byte == '\x1b') {
        flushPlain(i);
        pending_ = byte;
        plainFrom = i + 1;
      } else if (byte == '\n' || byte == '\v' || byte == '\f') {
        flushPlain(i);
        feedErase(std::string_view(&byte, 1));
        plainFrom = i + 1;
      }
      continue;
    }
    pending_ += byte;
    plainFrom = i + 1;
    const std::string sequence = pending_;
    if (sequence.size() == 2 && byte != '[') {
      // ESC and one byte, or ESC, intermediates and a final (a character set's designation).
      if (byte >= 0x20 && byte <= 0x2f) continue;
      pending_.clear();
      if (byte == 'D' || byte == 'E' || byte == 'M') {
        feedErase(sequence);
      } else {
        vterm_input_write(vt_, sequence.data(), sequence.size());
      }
      continue;
    }
    if (sequence[1] != '[') {
      if (byte >= 0x20 && byte <= 0x2f) continue;
      pending_.clear();
      if (sequence.size() == 3 && (sequence[1] == '(' || sequence[1] == ')'))
        designated_[sequence[1] == ')' ? 1 : 0] = byte;
      vterm_input_write(vt_, sequence.data(), sequence.size());
      continue;
    }
    if (sequence.size() == 2 || byte < 0x40 || byte > 0x7e) continue;  // CSI not yet ended
    pending_.clear();
    const std::string_view body = std::string_view(sequence).substr(2, sequence.size() - 3);
    const bool altScreenMode =
        (byte == 'h' || byte == 'l') && (body == "?47" || body == "?1047" || body == "?1049");
    if (altScreenMode && !kind_.alternateScreen) continue;
    if (std::string_view("KJXSTLM@P").find(byte) != std::string_view::npos &&
        body.find_first_of("<=>") == std::string_view::npos) {
      feedErase(sequence);
    } else if (byte == 'm' && body.find_first_of("<=>?") == std::string_view::npos) {
      feedSgr(sequence);
    } else {
      vterm_input_write(vt_, sequence.data(), sequence.size());
    }
  }
  flushPlain(bytes.size());
}

void VtScreen::resize(int rows, int cols) {
  vterm_set_size(vt_, rows, cols);
  rows_ = rows;
  cols_ = cols;
}

std::u32string VtScreen::rowCodePoints(int row) const {
  std::u32string out;
  for (int col = 1; col <= cols_; ++col)
    out += cell(row, col).ch;
  return out;
}

std::string VtScreen::rowText(int row) const {
  if (row < 1 || row > rows_) throw std::out_of_range("row " + std::to_string(row));
  std::string out;
  for (int col = 0; col < cols_; ++col) {
    VTermScreenCell raw;
    vterm_screen_get_cell(screen_, VTermPos{row - 1, col}, &raw);
    if (raw.chars[0] == 0) {
      out += ' ';
      continue;
    }
    if (raw.chars[0] == static_cast<uint32_t>(-1)) continue;  // right half of a wide character
    for (int k = 0; k < VTERM_MAX_CHARS_PER_CELL && raw.chars[k]; ++k)
      appendUtf8(out, raw.chars[k]);
  }
  return out;
}

VtCell VtScreen::cell(int row, int col) const {
  if (row < 1 || row > rows_ || col < 1 || col > cols_) {
    throw std::out_of_range("cell " + std::to_string(row) + "," + std::to_string(col));
  }
  VTermScreenCell raw;
  vterm_screen_get_cell(screen_, VTermPos{row - 1, col - 1}, &raw);
  VtCell out;
  if (raw.chars[0] == static_cast<uint32_t>(-1)) {
    out.ch = U'\0';
  } else if (raw.chars[0] != 0) {
    out.ch = raw.chars[0];
  }
  out.fg = colorNumber(raw.fg, true);
  if (kind_.brightIsBold && raw.attrs.bold && out.fg >= 0 && out.fg < 8) out.fg += 8;
  out.bg = colorNumber(raw.bg, false);
  out.blink = raw.attrs.blink;
  out.bold = raw.attrs.bold;
  out.reverse = raw.attrs.reverse;
  return out;
}

std::optional<std::pair<int, int>> VtScreen::findText(std::string_view text) const {
  std::u32string wanted = decodeUtf8(text);
  for (int row = 1; row <= rows_; ++row) {
    size_t at = rowCodePoints(row).find(wanted);
    if (at != std::u32string::npos) return std::pair{row, static_cast<int>(at) + 1};
  }
  return std::nullopt;
}

bool VtScreen::screenContains(std::string_view text) const {
  return findText(text).has_value();
}

std::pair<int, int> VtScreen::cursor() const {
  VTermPos pos;
  vterm_state_get_cursorpos(state_, &pos);
  return {pos.row + 1, pos.col + 1};
}

std::string VtScreen::dump() const {
  std::ostringstream out;
  auto [row, col] = cursor();
  out << "screen " << rows_ << "x" << cols_ << ", cursor " << row << "," << col << " "
      << (cursorVisible_ ? "visible" : "hidden") << ", " << (altScreen_ ? "alternate" : "main")
      << " screen\n";
  for (int r = 1; r <= rows_; ++r) {
    std::string text = rowText(r);
    text.erase(text.find_last_not_of(' ') + 1);
    out << (r < 10 ? " " : "") << r << "|" << text << "\n";
  }
  return out.str();
}

}  // namespace pk::test
