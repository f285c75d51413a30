// Key timing on the real binary in the test kit's pseudo-terminal, its screen read through
// libvterm: how long a lone Esc takes to act, and whether an arrow key split across two reads is
// one key.
#pragma once

#include <string>
#include <vector>

namespace pk {

struct KeyTimings {
  bool ran = false;
  std::vector<double> escapeMs;  // from the Esc sent to the erased answer on the screen
  int splitTries = 0;
  int splitAsOneKey = 0;  // the answer lost one character, as Left arrow does
};

KeyTimings measureKeyTimings(const std::string& binary, const std::string& directory, int tries);

}  // namespace pk
