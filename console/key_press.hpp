// One key as the program sees it: a character code, or code 0 and a PC scan code for keys
// without a character (arrows, function keys and the like).
#pragma once

#include <cstdint>

namespace pk {

struct KeyPress {
  std::uint8_t character = 0;
  std::uint8_t scan = 0;

  bool extended() const { return character == 0; }
  friend bool operator==(const KeyPress&, const KeyPress&) = default;
};

// Scan codes of the extended keys the decoder produces.
namespace scan {
inline constexpr std::uint8_t kUp = 72, kDown = 80, kLeft = 75, kRight = 77;
inline constexpr std::uint8_t kHome = 71, kEnd = 79, kPageUp = 73, kPageDown = 81;
inline constexpr std::uint8_t kInsert = 82, kDelete = 83;
inline constexpr std::uint8_t kF1 = 59, kF10 = 68, kF11 = 133, kF12 = 134;
// Any escape sequence the decoder does not know, consumed whole.
inline constexpr std::uint8_t kUnknown = 0;
// Keys with a modifier (Ctrl, Alt, Shift): a distinct code per base key, so that Ctrl+Left is
// never taken for Left.
inline constexpr std::uint8_t kModifiedBase = 160;
// Codes the PC keyboard gave the keys with a modifier that have one of their own.
inline constexpr std::uint8_t kCtrlAt = 3;  // the NUL byte: Ctrl+@, Ctrl+Space
inline constexpr std::uint8_t kShiftTab = 15;
inline constexpr std::uint8_t kShiftF1 = 84, kCtrlF1 = 94, kAltF1 = 104;  // F2 to F10 follow each
inline constexpr std::uint8_t kShiftF11 = 135, kShiftF12 = 136, kCtrlF11 = 137, kCtrlF12 = 138;
inline constexpr std::uint8_t kAltF11 = 139, kAltF12 = 140;
inline constexpr std::uint8_t kCtrlLeft = 115, kCtrlRight = 116, kCtrlEnd = 117;
inline constexpr std::uint8_t kCtrlPageDown = 118, kCtrlHome = 119, kCtrlPageUp = 132;
inline constexpr std::uint8_t kCtrlUp = 141, kCtrlDown = 145, kCtrlInsert = 146, kCtrlDelete = 147;
}  // namespace scan

inline constexpr KeyPress extendedKey(std::uint8_t scanCode) {
  return KeyPress{0, scanCode};
}
inline constexpr KeyPress characterKey(std::uint8_t code) {
  return KeyPress{code, 0};
}

}  // namespace pk
