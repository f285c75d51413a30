// Fuzz input as keys: each byte one key, and a byte 0 followed by another byte one extended key
// with that scan code, as the decoder would have made them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>

#include "console/key_press.hpp"

namespace pk {

inline std::deque<KeyPress> keysFromBytes(const std::uint8_t* data, std::size_t size) {
  std::deque<KeyPress> keys;
  for (std::size_t i = 0; i < size; ++i) {
    if (data[i] == 0 && i + 1 < size) {
      keys.push_back(extendedKey(data[++i]));
    } else {
      keys.push_back(characterKey(data[i]));
    }
  }
  return keys;
}

}  // namespace pk
