// The key decoder: a byte-at-a-time state machine over terminal input.
#include "terminal/key_decoder.hpp"

#include <algorithm>
#include <array>
#include <optional>

#include "terminal/cp437.hpp"

namespace pk {

namespace {

constexpr std::uint8_t kEsc = 0x1B;
constexpr std::uint16_t kParamLimit = 9999;  // parameters saturate; no key needs more digits

constexpr std::size_t kKeyCount = 22;
using ScanRow = std::array<std::uint8_t, kKeyCount>;

// Codes per ModifiedKey, plain and with one modifier; 0 where the PC had no code of its own.
constexpr ScanRow kPlain = {72, 80, 75, 77, 71, 79, 73, 81, 82, 83,  59,
                            60, 61, 62, 63, 64, 65, 66, 67, 68, 133, 134};
constexpr ScanRow kWithCtrl = {141, 145, 115, 116, 119, 117, 132, 118, 146, 147, 94,
                               95,  96,  97,  98,  99,  100, 101, 102, 103, 137, 138};
constexpr ScanRow kWithShift = {0,  0,  0,  0,  0,  0,  0,  0,  0,  0,   84,
                                85, 86, 87, 88, 89, 90, 91, 92, 93, 135, 136};
constexpr ScanRow kWithAlt = {0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   104,
                              105, 106, 107, 108, 109, 110, 111, 112, 113, 139, 140};

// Modifier bits as xterm numbers them (its parameter minus one).
constexpr unsigned kShift = 1, kAlt = 2, kCtrl = 4;

KeyPress keyWith(ModifiedKey key, unsigned modifiers) {
  const auto i = static_cast<std::size_t>(key);
  std::uint8_t code = 0;
  if (modifiers == 0) code = kPlain[i];
  if (modifiers == kShift) code = kWithShift[i];
  if (modifiers == kAlt) code = kWithAlt[i];
  if (modifiers == kCtrl) code = kWithCtrl[i];
  return extendedKey(code != 0 ? code : modifiedScan(key));
}

constexpr KeyPress kUnknownKey = extendedKey(scan::kUnknown);

// The key of a CSI n~ number.
std::optional<ModifiedKey> tildeKey(std::uint16_t n) {
  switch (n) {
    case 1:
    case 7:
      return ModifiedKey::kHome;
    case 2:
      return ModifiedKey::kInsert;
    case 3:
      return ModifiedKey::kDelete;
    case 4:
    case 8:
      return ModifiedKey::kEnd;
    case 5:
      return ModifiedKey::kPageUp;
    case 6:
      return ModifiedKey::kPageDown;
    case 23:
      return ModifiedKey::kF11;
    case 24:
      return ModifiedKey::kF12;
    default:
      break;
  }
  if (n >= 11 && n <= 15)
    return static_cast<ModifiedKey>(static_cast<int>(ModifiedKey::kF1) + n - 11);
  if (n >= 17 && n <= 21)
    return static_cast<ModifiedKey>(static_cast<int>(ModifiedKey::kF6) + n - 17);
  return std::nullopt;
}

// The key of a final byte that CSI and SS3 share (A B C D H F P Q R S).
std::optional<ModifiedKey> cursorKey(std::uint8_t final) {
  switch (final) {
    case 'A':
      return ModifiedKey::kUp;
    case 'B':
      return ModifiedKey::kDown;
    case 'C':
      return ModifiedKey::kRight;
    case 'D':
      return ModifiedKey::kLeft;
    case 'H':
      return ModifiedKey::kHome;
    case 'F':
      return ModifiedKey::kEnd;
    case 'P':
      return ModifiedKey::kF1;
    case 'Q':
      return ModifiedKey::kF2;
    case 'R':
      return ModifiedKey::kF3;
    case 'S':
      return ModifiedKey::kF4;
    default:
      return std::nullopt;
  }
}

// rxvt's lower-case arrows: a b c d are Up Down Right Left.
std::optional<ModifiedKey> rxvtArrow(std::uint8_t final) {
  if (final < 'a' || final > 'd') return std::nullopt;
  constexpr ModifiedKey kOrder[] = {ModifiedKey::kUp, ModifiedKey::kDown, ModifiedKey::kRight,
                                    ModifiedKey::kLeft};
  return kOrder[final - 'a'];
}

unsigned modifierBits(bool present, std::uint16_t value) {
  return present && value >= 2 ? value - 1u : 0u;
}

}  // namespace

std::uint8_t altScan(std::uint8_t byte) {
  // The PC keyboard's rows: each letter's code follows from its place.
  constexpr std::string_view kRows[] = {"qwertyuiop[]", "asdfghjkl;'`", "\\zxcvbnm,./"};
  constexpr std::uint8_t kRowStarts[] = {16, 30, 43};
  const auto lower = static_cast<char>(byte >= 'A' && byte <= 'Z' ? byte + ('a' - 'A') : byte);
  for (std::size_t row = 0; row < 3; ++row) {
    const std::size_t at = kRows[row].find(lower);
    if (at != std::string_view::npos) return static_cast<std::uint8_t>(kRowStarts[row] + at);
  }
  if (byte >= '1' && byte <= '9') return static_cast<std::uint8_t>(120 + byte - '1');
  switch (byte) {
    case '0':
      return 129;
    case '-':
      return 130;
    case '=':
      return 131;
    case '\b':
    case 0x7F:
      return 14;
    case '\t':
      return 165;
    case '\r':
      return 28;
    default:
      return scan::kUnknown;
  }
}

std::size_t KeyDecoder::parameterCount() const {
  return anyParameter_ ? separators_ + 1u : 0u;
}

void KeyDecoder::feed(std::string_view bytes, std::deque<KeyPress>& out) {
  for (char c : bytes) {
    const auto byte = static_cast<std::uint8_t>(c);
    bool consumed = false;
    switch (state_) {
      case State::kGround:
        break;
      case State::kEscape:
        consumed = escape(byte, out);
        break;
      case State::kCsi:
      case State::kSs3:
        consumed = sequence(byte, out);
        break;
      case State::kLinuxFunction:
        consumed = linuxFunction(byte, out);
        break;
      case State::kMouse:
        consumed = mouse(out);
        break;
      case State::kUtf8:
        consumed = utf8(byte, out);
        break;
    }
    // Every path that refuses a byte has gone back to the ground state, which takes any byte.
    if (!consumed) ground(byte, out);
  }
}

bool KeyDecoder::pendingEscape() const {
  return state_ != State::kGround && state_ != State::kUtf8;
}

void KeyDecoder::flushEscape(std::deque<KeyPress>& out) {
  switch (state_) {
    case State::kGround:
      return;
    case State::kEscape:
      out.push_back(characterKey(kEsc));
      reset();
      return;
    case State::kCsi:
    case State::kSs3:
      breakOff(out);
      return;
    case State::kLinuxFunction:
    case State::kMouse:
    case State::kUtf8:
      out.push_back(kUnknownKey);
      reset();
      return;
  }
}

void KeyDecoder::ground(std::uint8_t byte, std::deque<KeyPress>& out) {
  if (byte == '\n' && lineFeedIsEnter_) {
    if (!afterCarriageReturn_) out.push_back(characterKey('\r'));
    afterCarriageReturn_ = false;
    return;
  }
  afterCarriageReturn_ = false;
  auto startUtf8 = [this](char32_t bits, std::uint8_t left, std::uint8_t low, std::uint8_t high) {
    state_ = State::kUtf8;
    held_ = altCharacter_ ? 2 : 1;
    codePoint_ = bits;
    utf8Left_ = left;
    utf8Low_ = low;
    utf8High_ = high;
  };
  if (byte == kEsc) {
    state_ = State::kEscape;
    held_ = 1;
  } else if (byte == '\r') {
    out.push_back(characterKey('\r'));
    afterCarriageReturn_ = lineFeedIsEnter_;
  } else if (byte == 0x08 || byte == 0x7F) {
    out.push_back(characterKey(0x08));
  } else if (byte == 0) {
    out.push_back(extendedKey(scan::kCtrlAt));
  } else if (byte < 0x80) {
    out.push_back(characterKey(byte));
  } else if (byte >= 0xC2 && byte <= 0xDF) {
    startUtf8(byte & 0x1Fu, 1, 0x80, 0xBF);
  } else if (byte >= 0xE0 && byte <= 0xEF) {
    // E0 would start an overlong form below 0xA0, ED a surrogate from 0xA0 on.
    startUtf8(byte & 0x0Fu, 2, byte == 0xE0 ? 0xA0 : 0x80, byte == 0xED ? 0x9F : 0xBF);
  } else if (byte >= 0xF0 && byte <= 0xF4) {
    // F0 would be overlong below 0x90, F4 beyond U+10FFFF from 0x90 on.
    startUtf8(byte & 0x07u, 3, byte == 0xF0 ? 0x90 : 0x80, byte == 0xF4 ? 0x8F : 0xBF);
  } else {
    out.push_back(kUnknownKey);  // a stray continuation byte, C0, C1 or F5 to FF
  }
  // Unless a UTF-8 character has begun, the key after ESC is complete.
  if (state_ != State::kUtf8) altCharacter_ = false;
}

bool KeyDecoder::escape(std::uint8_t byte, std::deque<KeyPress>& out) {
  if (byte == '[' || byte == 'O') {
    state_ = byte == '[' ? State::kCsi : State::kSs3;
    held_ = 2;
    return true;
  }
  if (!altKeys_ || byte == kEsc) {
    out.push_back(characterKey(kEsc));
    reset();
    return false;
  }
  reset();
  if (byte < 0x80) {
    out.push_back(extendedKey(altScan(byte)));
    return true;
  }
  // A character of more than one byte: decoded as usual, and then given as one Alt key.
  altCharacter_ = true;
  return false;
}

bool KeyDecoder::sequence(std::uint8_t byte, std::deque<KeyPress>& out) {
  const bool csi = state_ == State::kCsi;
  if (csi && held_ == 2 && byte == '[') {
    state_ = State::kLinuxFunction;
    ++held_;
    return true;
  }
  if (csi && held_ == 2 && byte == 'M') {
    state_ = State::kMouse;  // X10 mouse report: three raw bytes follow
    mouseLeft_ = 3;
    ++held_;
    return true;
  }
  if (byte >= 0x30 && byte <= 0x3F) {
    if (intermediate_) {
      breakOff(out);
      return false;
    }
    parameter(byte);
  } else if (byte >= 0x20 && byte <= 0x2F) {
    // rxvt ends CSI n$ (Shift) with "$", otherwise an intermediate byte.
    if (csi && byte == '$' && parameterCount() == 1 && !odd_) {
      out.push_back(csiKey(byte));
      reset();
      return true;
    }
    intermediate_ = true;
    odd_ = true;
  } else if (byte >= 0x40 && byte <= 0x7E) {
    out.push_back(csi ? csiKey(byte) : ss3Key(byte));
    reset();
    return true;
  } else {
    breakOff(out);
    return false;
  }
  if (++held_ >= kMaxSequenceBytes) {
    out.push_back(kUnknownKey);
    reset();
  }
  return true;
}

void KeyDecoder::parameter(std::uint8_t byte) {
  anyParameter_ = true;
  if (byte <= '9') {
    if (separators_ < 2) {
      std::uint16_t& p = params_[separators_];
      p = static_cast<std::uint16_t>(std::min(p * 10u + (byte - '0'), unsigned{kParamLimit}));
      hasParam_[separators_] = true;
    }
  } else if (byte == ';') {
    if (separators_ < 2) ++separators_;  // two already mean a form no key uses
  } else {
    odd_ = true;  // ":" and the private markers "<", "=", ">", "?"
  }
}

bool KeyDecoder::linuxFunction(std::uint8_t byte, std::deque<KeyPress>& out) {
  if (byte >= 'A' && byte <= 'E') {
    out.push_back(
        keyWith(static_cast<ModifiedKey>(static_cast<int>(ModifiedKey::kF1) + byte - 'A'), 0));
  } else if (byte >= 0x40 && byte <= 0x7E) {
    out.push_back(kUnknownKey);
  } else {
    out.push_back(kUnknownKey);
    reset();
    return false;
  }
  reset();
  return true;
}

bool KeyDecoder::mouse(std::deque<KeyPress>& out) {
  ++held_;
  if (--mouseLeft_ == 0) {
    out.push_back(kUnknownKey);
    reset();
  }
  return true;
}

bool KeyDecoder::utf8(std::uint8_t byte, std::deque<KeyPress>& out) {
  if (byte < utf8Low_ || byte > utf8High_) {
    out.push_back(kUnknownKey);
    reset();
    return false;
  }
  codePoint_ = (codePoint_ << 6) | (byte & 0x3Fu);
  ++held_;
  utf8Low_ = 0x80;
  utf8High_ = 0xBF;
  if (--utf8Left_ == 0) {
    // Only the upper half: the glyph forms of the control codes must not act as Enter or Esc.
    const std::optional<std::uint8_t> code = cp437FromCodePoint(codePoint_);
    out.push_back(code && *code >= 0x80 && !altCharacter_ ? characterKey(*code) : kUnknownKey);
    reset();
  }
  return true;
}

KeyPress KeyDecoder::cursorForm(ModifiedKey key) const {
  switch (parameterCount()) {
    case 0:
      return keyWith(key, 0);
    case 1:  // an older form: the modifier alone
      return keyWith(key, modifierBits(hasParam_[0], params_[0]));
    default:
      if (hasParam_[0] && params_[0] != 1) return kUnknownKey;
      return keyWith(key, modifierBits(hasParam_[1], params_[1]));
  }
}

KeyPress KeyDecoder::csiKey(std::uint8_t final) const {
  const std::size_t count = parameterCount();
  if (odd_ || count > 2) return kUnknownKey;
  if (std::optional<ModifiedKey> key = cursorKey(final)) return cursorForm(*key);
  if (final == '~' || final == '^' || final == '@' || final == '$') {
    const std::optional<ModifiedKey> key = tildeKey(hasParam_[0] ? params_[0] : 0);
    if (!key) return kUnknownKey;
    if (final == '~') {
      return keyWith(*key, count == 2 ? modifierBits(hasParam_[1], params_[1]) : 0);
    }
    if (count != 1) return kUnknownKey;
    return keyWith(*key, final == '^' ? kCtrl : final == '$' ? kShift : kCtrl | kShift);
  }
  if (count != 0) return kUnknownKey;
  if (final == 'Z') return extendedKey(scan::kShiftTab);
  if (std::optional<ModifiedKey> key = rxvtArrow(final)) return keyWith(*key, kShift);
  return kUnknownKey;
}

KeyPress KeyDecoder::ss3Key(std::uint8_t final) const {
  if (odd_ || parameterCount() > 2) return kUnknownKey;
  if (std::optional<ModifiedKey> key = cursorKey(final)) return cursorForm(*key);
  if (parameterCount() != 0) return kUnknownKey;
  if (std::optional<ModifiedKey> key = rxvtArrow(final)) return keyWith(*key, kCtrl);
  // The keypad in application mode: Enter, "=" and "*" to "9".
  if (final == 'M') return characterKey('\r');
  if (final == 'X') return characterKey('=');
  if (final >= 'j' && final <= 'y') return characterKey(static_cast<std::uint8_t>(final - 0x40));
  return kUnknownKey;
}

void KeyDecoder::breakOff(std::deque<KeyPress>& out) {
  if (held_ == 2) {
    // Nothing after the introducer: Esc and "[" or "O" typed one after the other.
    out.push_back(characterKey(kEsc));
    out.push_back(characterKey(state_ == State::kCsi ? '[' : 'O'));
  } else {
    out.push_back(kUnknownKey);
  }
  reset();
}

void KeyDecoder::reset() {
  state_ = State::kGround;
  altCharacter_ = false;
  held_ = 0;
  params_[0] = params_[1] = 0;
  hasParam_[0] = hasParam_[1] = false;
  separators_ = 0;
  anyParameter_ = false;
  odd_ = false;
  intermediate_ = false;
  mouseLeft_ = 0;
  codePoint_ = 0;
  utf8Left_ = 0;
  utf8Low_ = 0x80;
  utf8High_ = 0xBF;
}

}  // namespace pk
