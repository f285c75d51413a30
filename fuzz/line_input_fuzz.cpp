// Fuzz target for line editing: random keys, then Enter. The line never passes 255 characters,
// holds only printable characters, and the screen shows exactly the prompt and the line.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "app/run_state.hpp"
#include "console/line_input.hpp"
#include "console/text_console.hpp"
#include "fuzz/fuzz_keys.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  pk::resetRunState();
  pk::TextConsole& console = pk::theConsole();
  std::deque<pk::KeyPress> keys = pk::keysFromBytes(data, size);
  // Enter ends the line; keys after the first Enter stay queued, unread.
  keys.push_back(pk::characterKey(13));
  console.keyQueue() = keys;
  const std::string prompt = "How many miles? ";
  console.writeText(prompt);
  const std::string line = pk::editLine();
  if (line.size() > pk::kMaxLineLength) std::abort();
  std::string expected = prompt + line;
  expected.resize(pk::kRows * pk::kColumns, ' ');
  std::string shown;
  for (int row = 1; row <= pk::kRows; ++row)
    shown += console.rowText(row);
  if (shown != expected) std::abort();
  for (char c : line) {
    if (c < 32 || c > 126) std::abort();
  }
  return 0;
}
