// The renderer: of the ways to reach a frame (plain diff, clear first, scroll first) it sends the
// shortest, then places and shows or hides the cursor.
#include "console/renderer.hpp"

#include <algorithm>

namespace pk {

void Renderer::invalidate() {
  valid_ = false;
  cursorKnown_ = false;
}

void Renderer::render(TextConsole& model, std::string& out) {
  const Screen& target = model.cells();
  const int scrolls = model.pendingScrolls();
  model.takeScrolls();

  TerminalView best;
  std::string bestBytes;
  bool haveBest = false;
  auto consider = [&](TerminalView& view, std::string& bytes) {
    if (!haveBest || bytes.size() < bestBytes.size()) {
      best = view;
      bestBytes = std::move(bytes);
      haveBest = true;
    }
  };

  if (valid_) {
    TerminalView plain = view_;
    std::string bytes;
    plain.diff(target, bytes);
    consider(plain, bytes);
    if (scrolls > 0 && scrolls < kScrollRows) {
      TerminalView scrolled = view_;
      std::string scrollBytes;
      scrolled.scroll(scrolls, scrollBytes);
      scrolled.diff(target, scrollBytes);
      consider(scrolled, scrollBytes);
    }
  } else {
    view_.forget();
  }
  {
    // Clearing first, in the background most of the frame's blanks have.
    int counts[8] = {};
    for (const Cell& cell : target) {
      if (cell.character == ' ' || cell.character == 0 || cell.character == 255) {
        ++counts[cell.background & 7];
      }
    }
    const auto background =
        static_cast<std::uint8_t>(std::max_element(counts, counts + 8) - counts);
    TerminalView cleared = view_;
    std::string bytes;
    cleared.clearAll(background, bytes);
    cleared.diff(target, bytes);
    consider(cleared, bytes);
  }

  out += bestBytes;
  if (model.cursorVisible()) {
    best.move(model.cursorRow(), model.cursorColumn(), out);
    if (!cursorShown_ || !cursorKnown_) out += "\x1b[?25h";
    cursorShown_ = true;
  } else if (cursorShown_ || !cursorKnown_) {
    out += "\x1b[?25l";
    cursorShown_ = false;
  }
  cursorKnown_ = true;
  view_ = best;
  valid_ = true;
}

}  // namespace pk
