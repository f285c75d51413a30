// The lone-Esc and split-arrow measurements at the menu prompt.
#include "bench/key_timing.hpp"

#include <vterm.h>

#include <chrono>
#include <thread>

#include "bench/pty_process.hpp"

namespace pk {

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kPromptRow = 20;
const std::string kPrompt = "Type first letter of desired function.";
const std::string kPromptWithAnswer = "Type first letter of desired function.  ";

struct Emulator {
  VTerm* vt;
  VTermScreen* screen;
};

std::string rowText(const Emulator& s, int row) {
  char text[4 * 80 + 1] = {};
  const VTermRect rect{row - 1, row, 0, 80};
  const std::size_t length = vterm_screen_get_text(s.screen, text, sizeof text - 1, rect);
  std::string line(text, length);
  while (!line.empty() && line.back() == ' ')
    line.pop_back();
  return line;
}

// Feeds output to the emulator until the prompt row reads `want`; the time it did, or none.
bool waitForRow(PtyChild& child, const Emulator& s, const std::string& want, int timeoutMs,
                Clock::time_point& when) {
  const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    if (rowText(s, kPromptRow) == want) {
      when = Clock::now();
      return true;
    }
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) return false;
    std::string output;
    if (readOnce(child, output, static_cast<int>(left)) < 0) return false;
    vterm_input_write(s.vt, output.data(), output.size());
  }
}

}  // namespace

KeyTimings measureKeyTimings(const std::string& binary, const std::string& directory, int tries) {
  KeyTimings timings;
  Emulator s{vterm_new(25, 80), nullptr};
  vterm_set_utf8(s.vt, 1);
  s.screen = vterm_obtain_screen(s.vt);
  vterm_screen_reset(s.screen, 1);
  PtyChild child = startInPty(binary, {}, {}, directory);
  Clock::time_point when;
  bool ok = child.pid > 0 && waitForRow(child, s, kPrompt, 5000, when);
  for (int i = 0; ok && i < tries; ++i) {
    ok = typeKeys(child, "abc") && waitForRow(child, s, kPromptWithAnswer + "abc", 2000, when);
    const Clock::time_point sent = Clock::now();
    ok = ok && typeKeys(child, "\x1b") && waitForRow(child, s, kPrompt, 2000, when);
    if (ok)
      timings.escapeMs.push_back(std::chrono::duration<double, std::milli>(when - sent).count());
  }
  for (int i = 0; ok && i < tries; ++i) {
    ok = typeKeys(child, "abc") && waitForRow(child, s, kPromptWithAnswer + "abc", 2000, when);
    // Left arrow in two writes, the second well inside the wait for a lone Esc.
    ok = ok && typeKeys(child, "\x1b[");
    std::this_thread::sleep_for(std::chrono::milliseconds(8));
    ok = ok && typeKeys(child, "D");
    ++timings.splitTries;
    if (ok && waitForRow(child, s, kPromptWithAnswer + "ab", 1000, when)) {
      // Nothing else may follow: no "[D" typed, no whole answer erased.
      std::string output;
      readOutput(child, output, 60);
      vterm_input_write(s.vt, output.data(), output.size());
      if (rowText(s, kPromptRow) == kPromptWithAnswer + "ab") ++timings.splitAsOneKey;
    }
    // Backspace twice, back to the bare prompt.
    ok = ok && typeKeys(child, "\x7f\x7f\x7f\x7f\x7f") && waitForRow(child, s, kPrompt, 2000, when);
  }
  if (child.pid > 0) {
    typeKeys(child, "q\r");
    std::string rest;
    timings.ran = ok && finishChild(child, rest) == 0;
  }
  vterm_free(s.vt);
  return timings;
}

}  // namespace pk
