// Turns the bytes an xterm-compatible terminal (or a pipe) sends into KeyPress values. Pure: no
// I/O and no timers; the caller reads the bytes and does the waiting.
//
// What comes out:
// - Printable ASCII as itself; CR as Enter 13; BS and DEL both as Backspace 8; Tab 9; the other
//   control bytes as themselves (Ctrl+letter 1 to 26, ESC aside); NUL as extended kCtrlAt.
//   In terminal mode LF is character 10. From a stream (input from a pipe or file) LF is Enter 13,
//   and CR LF is a single Enter, also when the two arrive in different feeds.
// - ESC starts an escape sequence only when "[" (CSI) or "O" (SS3) follows. A lone ESC is held
//   and reported by pendingEscape(); the caller waits a short while (about 25 ms) for more bytes
//   and otherwise calls flushEscape(), which gives Esc 27. So whatever follows ESC before the
//   flush came with it, in one burst from the terminal:
//   - In terminal mode ESC and any other byte are one Alt key, an extended key with the PC's code
//     (see altScan below; kUnknown where the PC had none): a terminal sends Alt+x as ESC x. A
//     second ESC is no Alt key: Esc, and the second ESC decoded afresh. ESC and a UTF-8
//     character are one kUnknown key.
//   - From a stream bytes carry no timing, and no keyboard with an Alt key is behind them: ESC
//     followed by any other byte is Esc 27 and that byte decoded afresh.
//   ESC "[" or ESC "O" that is flushed, or broken off at once, gives Esc and the "[" or "O" as
//   characters.
// - CSI and SS3 sequences give extended keys (character 0) with the PC scan codes of
//   console/key_press.hpp: CSI/SS3 A B C D H F (Up Down Right Left Home End), SS3 P Q R S and
//   CSI P Q R S (F1-F4), CSI n~ with n = 1 Home, 2 Insert, 3 Delete, 4 End, 5 PageUp,
//   6 PageDown, 7 Home, 8 End, 11-15 F1-F5, 17-21 F6-F10, 23 F11, 24 F12; CSI Z Shift+Tab;
//   the Linux console's ESC [ [ A to E (F1-F5); the keypad's application forms SS3 M (Enter),
//   SS3 X ("=") and SS3 j to y ("*" to "9") as those characters.
// - Modifiers. xterm sends CSI 1;m X or CSI n;m ~ with m = 1 + (Shift 1, Alt 2, Ctrl 4, Meta 8);
//   rxvt sends CSI n^ (Ctrl), CSI n$ (Shift), CSI n@ (Ctrl+Shift), CSI a-d (Shift+arrow) and
//   SS3 a-d (Ctrl+arrow). A modified key never gets its plain code:
//     Ctrl + Up Down Left Right Home End PageUp PageDown Insert Delete:
//       141 145 115 116 119 117 132 118 146 147 (the PC's codes, kCtrlLeft...)
//     Shift/Ctrl/Alt + F1-F10: 84-93, 94-103, 104-113; + F11, F12: 135 136, 137 138, 139 140
//     any other modified form of those 22 keys (Shift or Alt with a cursor key, two or more
//     modifiers together, Meta): scan::kModifiedBase + the key's ModifiedKey index, 160 to 181.
//   A modifier on any other key (CSI 1;5Z, SS3 5p ...) gives kUnknown.
// - A sequence that is not a known key gives ONE extended key with scan::kUnknown, consumed
//   whole: CSI/SS3 parameter bytes (0x30-0x3F) and then intermediate bytes (0x20-0x2F) up to a
//   final byte (0x40-0x7E). An X10 mouse report (CSI M and three raw bytes) is consumed whole
//   too. A byte that cannot belong (a control byte, a non-ASCII byte, a parameter byte after an
//   intermediate) breaks the sequence off: kUnknown, and that byte is decoded afresh. A sequence
//   is at most kMaxSequenceBytes long, ESC included; one that reaches that length without its
//   final byte ends there as kUnknown and what follows is decoded afresh.
// - UTF-8: one character is one key. A character that has a code page 437 form in 128 to 255
//   gives that code (e-acute 130, the no-break space 255); every other character, including the
//   graphic forms of codes 1 to 31 and 127 (so a typed arrow glyph never acts as Esc or Enter),
//   gives extended kUnknown, so that it still counts as a key press. A malformed sequence (a
//   stray continuation byte, a bad lead byte, an overlong form, a surrogate, a lead byte cut off
//   by a byte that cannot continue it) gives one kUnknown per maximal broken prefix, and the
//   byte that broke it is decoded afresh.
//
// Every byte is accounted for: the keys that come out never outnumber the bytes that went in,
// and whatever a feed leaves incomplete is kept (heldBytes(), at most kMaxSequenceBytes) and
// completed by the next feed, so a key split across reads decodes as if it came in one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string_view>

#include "console/key_press.hpp"

namespace pk {

// The keys that take scan::kModifiedBase + index for a modified form without a PC code.
enum class ModifiedKey : std::uint8_t {
  kUp,
  kDown,
  kLeft,
  kRight,
  kHome,
  kEnd,
  kPageUp,
  kPageDown,
  kInsert,
  kDelete,
  kF1,
  kF2,
  kF3,
  kF4,
  kF5,
  kF6,
  kF7,
  kF8,
  kF9,
  kF10,
  kF11,
  kF12,
};

constexpr std::uint8_t modifiedScan(ModifiedKey key) {
  return static_cast<std::uint8_t>(scan::kModifiedBase + static_cast<std::uint8_t>(key));
}

// The PC's code for Alt and the key that sends `byte` (an ASCII byte after ESC): the letters in
// either case (Alt+Q 16 ... Alt+M 50), the digits (Alt+1 120 ... Alt+0 129), "-" 130, "=" 131,
// the punctuation keys beside the letters, Backspace 14, Tab 165, Enter 28; kUnknown for the
// rest.
std::uint8_t altScan(std::uint8_t byte);

class KeyDecoder {
 public:
  static constexpr std::size_t kMaxSequenceBytes = 32;

  // `fromStream`: the bytes come from a pipe or a file, not from a terminal.
  explicit KeyDecoder(bool fromStream = false)
      : lineFeedIsEnter_(fromStream), altKeys_(!fromStream) {}

  // Decodes the bytes, appending every key they complete to `out`.
  void feed(std::string_view bytes, std::deque<KeyPress>& out);
  // An ESC, or an escape sequence begun with it, waits for its next byte.
  bool pendingEscape() const;
  // Ends whatever is held as it stands (a lone ESC becomes Esc 27, a cut-off sequence or UTF-8
  // character kUnknown). Called after the short wait, and at the end of input.
  void flushEscape(std::deque<KeyPress>& out);
  // Bytes of an incomplete key kept for the next feed; never above kMaxSequenceBytes.
  std::size_t heldBytes() const { return held_; }

 private:
  enum class State : std::uint8_t { kGround, kEscape, kCsi, kSs3, kLinuxFunction, kMouse, kUtf8 };

  void ground(std::uint8_t byte, std::deque<KeyPress>& out);
  bool escape(std::uint8_t byte, std::deque<KeyPress>& out);
  bool sequence(std::uint8_t byte, std::deque<KeyPress>& out);
  bool linuxFunction(std::uint8_t byte, std::deque<KeyPress>& out);
  bool mouse(std::deque<KeyPress>& out);
  bool utf8(std::uint8_t byte, std::deque<KeyPress>& out);
  void parameter(std::uint8_t byte);
  KeyPress csiKey(std::uint8_t final) const;
  KeyPress ss3Key(std::uint8_t final) const;
  KeyPress cursorForm(ModifiedKey key) const;
  void breakOff(std::deque<KeyPress>& out);
  void reset();
  std::size_t parameterCount() const;

  bool lineFeedIsEnter_;
  bool altKeys_;
  bool afterCarriageReturn_ = false;
  bool altCharacter_ = false;  // the UTF-8 character being read came after an ESC: one Alt key
  State state_ = State::kGround;
  std::uint8_t held_ = 0;
  // The escape sequence being read: up to two numeric parameters are kept.
  std::uint16_t params_[2] = {0, 0};
  bool hasParam_[2] = {false, false};
  std::uint8_t separators_ = 0;  // ";" seen, saturating
  bool anyParameter_ = false;
  bool odd_ = false;  // a private marker, ":" or an intermediate: a form no key uses
  bool intermediate_ = false;
  std::uint8_t mouseLeft_ = 0;
  // The UTF-8 character being read.
  char32_t codePoint_ = 0;
  std::uint8_t utf8Left_ = 0;
  std::uint8_t utf8Low_ = 0x80, utf8High_ = 0xBF;
};

}  // namespace pk
