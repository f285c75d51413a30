// Prompted line input: the prompt, the typed line with Backspace, Left arrow and Esc, and the
// answer taken from it.
#include "console/line_input.hpp"

#include "console/key_press.hpp"
#include "console/text_console.hpp"
#include "rules/number_text.hpp"

namespace pk {

namespace {

constexpr std::uint8_t kBackspace = 8;
constexpr std::uint8_t kEnter = 13;
constexpr std::uint8_t kEscape = 27;
// Cursor left, a blank over the character, cursor left again: also back across a wrapped row.
constexpr std::string_view kErase = "\x1d \x1d";

void eraseTyped(std::string& line, std::size_t count) {
  TextConsole& console = theConsole();
  for (; count > 0 && !line.empty(); --count) {
    line.pop_back();
    console.writeText(kErase);
  }
}

void showPrompt(std::string_view prompt, bool withQuestionMark) {
  TextConsole& console = theConsole();
  console.writeText(prompt);
  if (withQuestionMark) console.writeText("? ");
}

// The typed line, with the line end that Enter makes on the screen.
std::string readAnswerLine() {
  std::string line = editLine();
  theConsole().endLine();
  return line;
}

}  // namespace

std::string editLine() {
  TextConsole& console = theConsole();
  const bool wasVisible = console.cursorVisible();
  console.setCursorVisible(true);
  std::string line;
  for (;;) {
    const KeyPress key = console.waitKey();
    if (key.extended()) {
      if (key.scan == scan::kLeft) eraseTyped(line, 1);
      continue;
    }
    const std::uint8_t code = key.character;
    if (code == kEnter) break;
    if (code == kBackspace) {
      eraseTyped(line, 1);
    } else if (code == kEscape) {
      eraseTyped(line, line.size());
    } else if (code >= 32 && code <= 126 && line.size() < kMaxLineLength) {
      line.push_back(static_cast<char>(code));
      console.writeText(std::string_view(&line.back(), 1));
    }
  }
  console.setCursorVisible(wasVisible);
  return line;
}

std::string answerField(std::string_view line) {
  const std::size_t start = line.find_first_not_of(' ');
  if (start == std::string_view::npos) return {};
  line.remove_prefix(start);
  if (line.front() == '"') {
    line.remove_prefix(1);
    return std::string(line.substr(0, line.find('"')));
  }
  return std::string(line.substr(0, line.find(',')));
}

std::string askText(std::string_view prompt, bool withQuestionMark) {
  showPrompt(prompt, withQuestionMark);
  return answerField(readAnswerLine());
}

std::int16_t askNumber(std::string_view prompt) {
  showPrompt(prompt, true);
  const std::string line = readAnswerLine();
  const std::size_t start = line.find_first_not_of(' ');
  const std::string_view rest =
      start == std::string::npos ? std::string_view{} : std::string_view(line).substr(start);
  return roundToInt16(numberFromText(rest));
}

}  // namespace pk
