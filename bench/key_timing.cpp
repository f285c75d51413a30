// The lone-Esc and split-arrow measurements at the menu prompt.
#include "bench/key_timing.hpp"

#include <chrono>
#include <exception>
#include <thread>

#include "bench/terminal_runs.hpp"

namespace pk {

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

constexpr int kPromptRow = 20;
const std::string kPrompt = "Type first letter of desired function.";
const std::string kPromptWithAnswer = "Type first letter of desired function.  ";

std::string promptRow(const test::PtySession& s) {
  std::string line = s.rowText(kPromptRow);
  line.erase(line.find_last_not_of(' ') + 1);
  return line;
}

// Waits until the prompt row reads `want`; `when` is the time the output that made it so was
// read.
bool waitForRow(test::PtySession& s, const std::string& want, milliseconds timeout,
                Clock::time_point& when) {
  const bool shown =
      s.waitFor([&want](const test::PtySession& p) { return promptRow(p) == want; }, timeout);
  when = s.lastOutputTime();
  return shown;
}

KeyTimings measure(test::PtySession& s, int tries) {
  KeyTimings timings;
  Clock::time_point when;
  bool ok = waitForRow(s, kPrompt, milliseconds(5000), when);
  for (int i = 0; ok && i < tries; ++i) {
    s.type("abc");
    ok = waitForRow(s, kPromptWithAnswer + "abc", milliseconds(2000), when);
    const Clock::time_point sent = Clock::now();
    s.type("\x1b");
    ok = ok && waitForRow(s, kPrompt, milliseconds(2000), when);
    if (ok)
      timings.escapeMs.push_back(std::chrono::duration<double, std::milli>(when - sent).count());
  }
  for (int i = 0; ok && i < tries; ++i) {
    s.type("abc");
    ok = waitForRow(s, kPromptWithAnswer + "abc", milliseconds(2000), when);
    // Left arrow in two writes, the second well inside the wait for a lone Esc.
    s.type("\x1b[");
    std::this_thread::sleep_for(milliseconds(8));
    s.type("D");
    ++timings.splitTries;
    if (ok && waitForRow(s, kPromptWithAnswer + "ab", milliseconds(1000), when)) {
      // Nothing else may follow: no "[D" typed, no whole answer erased.
      s.settle(milliseconds(60));
      if (promptRow(s) == kPromptWithAnswer + "ab") ++timings.splitAsOneKey;
    }
    // Backspace twice, back to the bare prompt.
    s.type("\x7f\x7f\x7f\x7f\x7f");
    ok = ok && waitForRow(s, kPrompt, milliseconds(2000), when);
  }
  s.typeLine("q");
  timings.ran = ok && s.waitExit() == test::exitedWith(0);
  return timings;
}

}  // namespace

KeyTimings measureKeyTimings(const std::string& binary, const std::string& directory, int tries) {
  try {
    test::PtySession session(terminalRun(binary, {}, directory, {}, true));
    return measure(session, tries);
  } catch (const std::exception&) {
    return KeyTimings{};
  }
}

}  // namespace pk
