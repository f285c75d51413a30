// The FIT check value: CRC-16 of the reflected polynomial 0xA001 (x^16 + x^15 + x^2 + 1), from 0,
// over a file's header and records. Taken over them and the two check bytes that follow, it is 0.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace pk::pklog::fit {

inline constexpr std::array<std::uint16_t, 256> kCrcTable = [] {
  std::array<std::uint16_t, 256> table{};
  for (unsigned byte = 0; byte < 256; ++byte) {
    std::uint16_t crc = static_cast<std::uint16_t>(byte);
    for (int bit = 0; bit < 8; ++bit) {
      crc = static_cast<std::uint16_t>((crc & 1) != 0 ? (crc >> 1) ^ 0xA001 : crc >> 1);
    }
    table[byte] = crc;
  }
  return table;
}();

inline std::uint16_t crc16(std::uint16_t crc, const unsigned char* bytes, std::size_t size) {
  for (std::size_t i = 0; i < size; ++i) {
    crc = static_cast<std::uint16_t>((crc >> 8) ^ kCrcTable[(crc ^ bytes[i]) & 0xFF]);
  }
  return crc;
}

}  // namespace pk::pklog::fit
