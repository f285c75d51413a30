// Two neighbouring cells of a screen read as one 64-bit word, so that a frame passes over plain
// blanks, by far the commonest cells, two at a time: the masks that pick out their glyphs and
// their backgrounds, and the word of two plain blanks.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>

#include "console/text_console.hpp"

namespace pk {

static_assert(sizeof(Cell) == 4 && std::bit_cast<std::uint32_t>(Cell{' ', 0, 0}) == ' ',
              "a cell is four bytes, its glyph the low one");

// Of one cell: its glyph and background bytes.
inline constexpr std::uint32_t kGlyphAndBackground =
    std::bit_cast<std::uint32_t>(Cell{0xff, 0, 0xff});

inline constexpr std::uint64_t twice(std::uint32_t cell) {
  return std::uint64_t{cell} << 32 | cell;
}

inline constexpr std::uint64_t kTwoGlyphsAndBackgrounds = twice(kGlyphAndBackground);
inline constexpr std::uint64_t kTwoGlyphs = twice(std::bit_cast<std::uint32_t>(Cell{0xff, 0, 0}));
inline constexpr std::uint64_t kTwoBackgrounds =
    twice(std::bit_cast<std::uint32_t>(Cell{0, 0, 0xff}));
inline constexpr std::uint64_t kTwoSpaces = twice(' ');

inline std::uint64_t twoCells(const Cell* first) {
  std::uint64_t word;
  std::memcpy(&word, first, sizeof word);
  return word;
}

// Both cells are plain blanks (' '), whatever their colours.
inline bool twoSpaces(std::uint64_t cells) {
  return (cells & kTwoGlyphs) == kTwoSpaces;
}

// Two cells on this background, as their background bytes: what twoOnBackground compares with.
inline constexpr std::uint64_t twoBackgroundsOf(std::uint8_t background) {
  return twice(std::bit_cast<std::uint32_t>(Cell{0, 0, background}));
}

// Both cells have the background of `backgrounds` (from twoBackgroundsOf).
inline bool twoOnBackground(std::uint64_t cells, std::uint64_t backgrounds) {
  return (cells & kTwoBackgrounds) == backgrounds;
}

}  // namespace pk
