// Fuzz target for the key decoder: arbitrary bytes in arbitrary chunks must decode without a
// fault, with bounded state, and exactly as the same bytes fed in one piece.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <deque>
#include <string_view>

#include "terminal/key_decoder.hpp"

namespace {

void check(bool condition) {
  if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  // First byte: the mode and the seed of the chunk sizes; the rest is the input itself.
  const bool lineFeedIsEnter = (data[0] & 1) != 0;
  unsigned chunkSeed = data[0] >> 1;
  const std::string_view input(reinterpret_cast<const char*>(data + 1), size - 1);

  pk::KeyDecoder chunked(lineFeedIsEnter);
  std::deque<pk::KeyPress> chunkedKeys;
  std::size_t fed = 0;
  while (fed < input.size()) {
    // Chunk sizes 1 to 16 taken from the data, so the fuzzer can steer the split points.
    chunkSeed = chunkSeed * 31 + static_cast<std::uint8_t>(input[fed]);
    const std::size_t chunk = std::min<std::size_t>(1 + chunkSeed % 16, input.size() - fed);
    chunked.feed(input.substr(fed, chunk), chunkedKeys);
    fed += chunk;
    check(chunked.heldBytes() < pk::KeyDecoder::kMaxSequenceBytes);
    check(chunkedKeys.size() + chunked.heldBytes() <= fed);
    check(!chunked.pendingEscape() || chunked.heldBytes() > 0);
  }
  chunked.flushEscape(chunkedKeys);
  check(chunked.heldBytes() == 0 && !chunked.pendingEscape());
  check(chunkedKeys.size() <= input.size());

  pk::KeyDecoder whole(lineFeedIsEnter);
  std::deque<pk::KeyPress> wholeKeys;
  whole.feed(input, wholeKeys);
  whole.flushEscape(wholeKeys);
  check(wholeKeys == chunkedKeys);

  for (const pk::KeyPress& key : chunkedKeys) {
    check(key.extended() || key.scan == 0);
    check(key.character != 0x7F);  // DEL is Backspace
    if (lineFeedIsEnter) check(key.character != '\n');
  }
  return 0;
}
