// The scripted in-process run: a ConsoleIo whose keys come from the script and whose present
// renders and keeps each frame.
#include "bench/scripted_run.hpp"

#include <cstdlib>
#include <string>

#include "app/program.hpp"
#include "terminal/renderer.hpp"
#include "terminal/terminal_description.hpp"

namespace pk {

namespace {

struct Capture {
  std::vector<KeyPress> keys;
  std::vector<int> scenarioAfter;  // of the frame that follows each key
  std::size_t next = 0;
  int firstScenario = 0;
  bool startUp = false;
  Renderer renderer;
  std::vector<RunFrame> frames;
};

ConsoleIo::FetchResult fetchKeys(void* context, std::deque<KeyPress>& queue, bool wait) {
  auto& capture = *static_cast<Capture*>(context);
  // Keys come only while the program waits, so that each one is followed by its own frame.
  if (!wait) return {};
  if (capture.next == capture.keys.size()) return {ConsoleIo::Fetch::EndOfInput, 0};
  queue.push_back(capture.keys[capture.next++]);
  return {};
}

void present(void* context, TextConsole& console) {
  auto& capture = *static_cast<Capture*>(context);
  RunFrame frame;
  frame.frame = frameOf(console);
  frame.scrolls = console.pendingScrolls();
  frame.scenario =
      capture.next == 0 ? capture.firstScenario : capture.scenarioAfter[capture.next - 1];
  {
    Renderer fresh;
    std::string bytes;
    fresh.render(console, 0, bytes);
    frame.repaintBytes = bytes.size();
  }
  std::string bytes;
  if (capture.startUp) {
    // As the terminal sends it: the full-screen mode in the same write as the first frame.
    bytes += capture.renderer.enterBytes();
    capture.renderer.enteredFullScreen();
    capture.startUp = false;
  }
  capture.renderer.render(console, console.takeScrolls(), bytes);
  frame.bytes = bytes.size();
  capture.frames.push_back(frame);
}

void enterTextMode(void* context) {
  auto& capture = *static_cast<Capture*>(context);
  capture.startUp = true;
}

}  // namespace

TerminalCapabilities benchTerminal() {
  const char* term = std::getenv("TERM");
  const std::string saved = term != nullptr ? term : "";
  setenv("TERM", "xterm-256color", 1);
  TerminalCapabilities capabilities = describeTerminal();
  if (term != nullptr) {
    setenv("TERM", saved.c_str(), 1);
  } else {
    unsetenv("TERM");
  }
  return capabilities;
}

namespace {}  // namespace

std::vector<RunFrame> runScripted(const std::vector<ScriptPart>& script, int firstScenario,
                                  DateSource dateSource) {
  Capture capture;
  capture.renderer.setTerminal(benchTerminal());
  capture.firstScenario = firstScenario;
  for (const ScriptPart& part : script) {
    for (char key : part.keys) {
      capture.keys.push_back(characterKey(static_cast<std::uint8_t>(key)));
      capture.scenarioAfter.push_back(part.scenario);
    }
  }
  Seams seams;
  seams.console.context = &capture;
  seams.console.fetchKeys = fetchKeys;
  seams.console.present = present;
  seams.console.enterTextMode = enterTextMode;
  seams.dateSource = dateSource;
  runProgram(seams, -1);
  return capture.frames;
}

}  // namespace pk
