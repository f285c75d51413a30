// The frame file: what the report writes and the curses peer reads.
#include "bench/bench_frame.hpp"

#include <cstdio>
#include <memory>

namespace pk {

namespace {

// Takes a console's shown state as a frame and carries sequences of frames through a file of
// fixed-size binary blocks, without header or count. Writer and reader must agree on the byte
// order within a block and on this size: 25 x 80 cells of 4 bytes and 3 cursor bytes make 8003.
constexpr std::size_t kFrameBytes = kRows * kColumns * 4 + 3;

using File = std::unique_ptr<std::FILE, int (*)(std::FILE*)>;

}  // namespace

BenchFrame frameOf(const TextConsole& console) {
  BenchFrame frame;
  frame.cells = console.cells();
  frame.cursorRow = console.cursorRow();
  frame.cursorColumn = console.cursorColumn();
  frame.cursorVisible = console.cursorVisible();
  return frame;
}

bool writeFrames(const std::string& path, const std::vector<BenchFrame>& frames) {
  File file(std::fopen(path.c_str(), "wb"), std::fclose);
  if (!file) return false;
  std::string bytes;
  bytes.reserve(kFrameBytes);
  for (const BenchFrame& frame : frames) {
    bytes.clear();
    for (const Cell& cell : frame.cells) {
      bytes += static_cast<char>(cell.character);
      bytes += static_cast<char>(cell.foreground);
      bytes += static_cast<char>(cell.background);
      bytes += static_cast<char>(cell.blink ? 1 : 0);
    }
    bytes += static_cast<char>(frame.cursorRow);
    bytes += static_cast<char>(frame.cursorColumn);
    bytes += static_cast<char>(frame.cursorVisible ? 1 : 0);
    if (std::fwrite(bytes.data(), 1, bytes.size(), file.get()) != bytes.size()) return false;
  }
  return std::fflush(file.get()) == 0;
}

bool readFrames(const std::string& path, std::vector<BenchFrame>& frames) {
  File file(std::fopen(path.c_str(), "rb"), std::fclose);
  if (!file) return false;
  // Unsigned, so that a character code such as 200 does not come back negative.
  unsigned char bytes[kFrameBytes];
  for (;;) {
    const std::size_t got = std::fread(bytes, 1, kFrameBytes, file.get());
    // Reading nothing is the normal end unless the stream has an error; an empty file gives true
    // and no frames.
    if (got == 0) return std::ferror(file.get()) == 0;
    // A file cut off inside a frame fails, but the frames read before it stay in the caller's
    // vector.
    if (got != kFrameBytes) return false;
    BenchFrame frame;
    const unsigned char* at = bytes;
    for (Cell& cell : frame.cells) {
      cell = Cell{at[0], at[1], at[2], at[3] != 0};
      at += 4;
    }
    frame.cursorRow = at[0];
    frame.cursorColumn = at[1];
    frame.cursorVisible = at[2] != 0;
    frames.push_back(frame);
  }
}

}  // namespace pk
